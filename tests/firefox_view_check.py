#!/usr/bin/env python3
"""Opens view-limited copies in Firefox's built-in PDF viewer and judges the
first page from a screenshot.

usage: firefox_view_check.py CLI INPUT.pdf [SHOTS_FOLDER]

Serves a folder on 127.0.0.1 (a port the system picks), locks INPUT with CLI
into copies whose limit allows or blocks viewing from that server, opens each
in a headless Firefox driven over Marionette (its own remote protocol; no
driver program needed) and prints one JSON line per copy:
  {"case": ..., "alerts": [...], "covered": f, "text": f, "tinted": f, "white": f, "settled": bool,
   "click_alerts": [...]}
alerts those that came while the copy opened; fractions of the first page's
pixels: covered in the overlay's colour; text dark (the page's own text);
tinted the page's white turned blue-grey (a form-field highlight); white the
bare page; click_alerts those that came after a click on the first page's
cover, when it was shown. The viewer is waited for by its state (page drawn,
scripting ready, then an alert, the hidden overlay or a few quiet seconds),
never by a fixed delay alone; every wait has a deadline. Standard library
only.
"""
import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

DEADLINE_PER_CASE = 60.0


def png_pixels(data):
    """Width, height, bytes per pixel and rows of an 8-bit RGB(A) PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("unexpected PNG layout")
        elif kind == b"IDAT":
            idat += body
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def judge(png, box):
    """Fractions of overlay, text, tinted and white pixels inside box (x0, y0, x1, y1)."""
    width, height, bpp, rows = png_pixels(png)
    x0, y0 = max(0, int(box[0]) + 4), max(0, int(box[1]) + 4)
    x1, y1 = min(width, int(box[2]) - 4), min(height, int(box[3]) - 4)
    overlay = text = tinted = white = total = 0
    for y in range(y0, y1, 2):
        row = rows[y]
        for x in range(x0, x1, 2):
            r, g, b = row[x * bpp], row[x * bpp + 1], row[x * bpp + 2]
            total += 1
            if r >= 250 and g >= 250 and b >= 250:
                white += 1
            elif r >= 248 and g >= 248 and abs(b - 218) <= 6:
                overlay += 1
            elif r < 100 and g < 100 and b < 100:
                text += 1
            elif b >= 248 and r < 240 and g < 245 and r > 150:
                tinted += 1
    total = max(total, 1)
    return tuple(round(n / total, 3) for n in (overlay, text, tinted, white))


class Marionette:
    def __init__(self, port, timeout):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buf, self.id = b"", 0
        self.read()

    def read(self):
        while b":" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("Marionette closed")
            self.buf += chunk
        size, rest = self.buf.split(b":", 1)
        size = int(size)
        while len(rest) < size:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("Marionette closed")
            rest += chunk
        self.buf = rest[size:]
        return json.loads(rest[:size])

    def call(self, name, params=None):
        self.id += 1
        message = json.dumps([0, self.id, name, params or {}]).encode()
        self.sock.sendall(str(len(message)).encode() + b":" + message)
        while True:
            reply = self.read()
            if reply[0] == 1 and reply[1] == self.id:
                break
        if reply[2]:
            raise RuntimeError("%s: %s" % (name, reply[2].get("message", reply[2])))
        return reply[3]


# The viewer's state: page 1 drawn, scripting ready, and whether page 1's
# overlay field is hidden; its box on the screen for the judgement.
STATE_SCRIPT = """
const app = window.PDFViewerApplication;
if (!app || !app.pdfDocument) return null;
const view = app.pdfViewer.getPageView(0);
const field = document.querySelector('.page[data-page-number="1"] .annotationLayer [data-annotation-id]');
const page = document.querySelector('.page[data-page-number="1"]');
const box = page ? page.getBoundingClientRect() : null;
return {
  drawn: !!view && view.renderingState === 3,
  scripting: !!(app.pdfScriptingManager && app.pdfScriptingManager.ready),
  field: !!field,
  hidden: !!field && getComputedStyle(field).visibility === "hidden",
  box: box ? [box.left, box.top, box.right, box.bottom] : null,
  ratio: window.devicePixelRatio,
};
"""


def open_case(m, url):
    alerts, state, settled = [], None, False
    m.call("WebDriver:Navigate", {"url": url})
    end = time.monotonic() + DEADLINE_PER_CASE
    quiet_until = ready_at = None
    while time.monotonic() < end:
        try:
            alerts.append(m.call("WebDriver:GetAlertText")["value"])
            m.call("WebDriver:AcceptAlert")
            continue
        except RuntimeError:
            pass
        try:
            state = m.call("WebDriver:ExecuteScript", {"script": STATE_SCRIPT, "args": []})["value"]
        except RuntimeError:
            state = None
        ready = state and state["drawn"] and state["scripting"] and state["field"]
        if ready and ready_at is None:
            ready_at = time.monotonic()
        # A blocked copy may stay silent: the overlay shown a while is an
        # outcome too.
        if ready and (alerts or state["hidden"] or time.monotonic() >= ready_at + 3.0):
            # Settled; a little longer for a (second) alert, which must not come.
            if quiet_until is None:
                quiet_until = time.monotonic() + 1.5
            if time.monotonic() >= quiet_until:
                settled = True
                break
        time.sleep(0.1)
    return alerts, state, settled


def click_cover(m):
    """Clicks the first page's overlay and returns the alerts that follow.

    The click is a user's activation, after which the viewer asks before the
    page is left (its form storage holds the script's changes); the harness
    leaves without that question."""
    m.call("WebDriver:ExecuteScript", {"script": "window.addEventListener('beforeunload', "
                                                 "e => e.stopImmediatePropagation(), true);", "args": []})
    cover = m.call("WebDriver:FindElement", {"using": "css selector",
                                             "value": '.page[data-page-number="1"] .annotationLayer '
                                                      '[data-annotation-id] a'})["value"]
    m.call("WebDriver:ElementClick", {"id": list(cover.values())[0]})
    alerts, end = [], time.monotonic() + 5.0
    while time.monotonic() < end:
        try:
            alerts.append(m.call("WebDriver:GetAlertText")["value"])
            m.call("WebDriver:AcceptAlert")
            end = min(end, time.monotonic() + 1.5)
        except RuntimeError:
            time.sleep(0.1)
    return alerts


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    cli, source = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    work = tempfile.mkdtemp(prefix="ffview")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=os.path.join(work, "site")))
    port = server.server_address[1]
    here = "http://127.0.0.1:%d/" % port
    cases = [
        ("allowed", ["--url", here + "allowed/"]),
        ("allowed_until", ["--url", here, "--expire", "2999/12/31"]),
        ("foreign", ["--url", "http://127.0.0.1:%d/" % (port + 1 if port < 65535 else port - 1)]),
        ("expired", ["--expire", "2000/01/01"]),
    ]
    firefox, serving = None, False
    try:
        for name, options in cases:
            folder = os.path.join(work, "site", name)
            os.makedirs(folder)
            run = subprocess.run([cli, "lock", "--owner", "o", "--out", folder] + options + [source],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            if run.returncode != 0:
                raise SystemExit("lock failed for %s: %s" % (name, run.stdout.decode(errors="replace")))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        serving = True

        profile = os.path.join(work, "profile")
        os.makedirs(profile)
        prefs = {
            "marionette.port": 0,
            "browser.shell.checkDefaultBrowser": False,
            "browser.startup.homepage_override.mstone": "ignore",
            "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False,
            "app.update.disabledForTesting": True,
            "network.captive-portal-service.enabled": False,
            "network.connectivity-service.enabled": False,
            "browser.safebrowsing.update.enabled": False,
            "pdfjs.enableScripting": True,
            "pdfjs.sidebarViewOnLoad": 0,
        }
        with open(os.path.join(profile, "user.js"), "w") as out:
            for key, value in prefs.items():
                out.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        firefox = subprocess.Popen(["firefox-esr", "--headless", "--marionette", "--no-remote", "--profile", profile,
                                    "--window-size", "900,1000"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "MarionetteActivePort")
        end = time.monotonic() + 90
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            if time.monotonic() > end or firefox.poll() is not None:
                raise SystemExit("Firefox did not start Marionette")
            time.sleep(0.1)
        m = Marionette(int(open(port_file).read().strip()), DEADLINE_PER_CASE)
        m.call("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"unhandledPromptBehavior": "ignore"}}})
        for name, _ in cases:
            url = here + name + "/" + os.path.basename(source)
            alerts, state, settled = open_case(m, url)
            png = base64.b64decode(m.call("WebDriver:TakeScreenshot", {"full": False})["value"])
            if shots:
                with open(os.path.join(shots, name + ".png"), "wb") as out:
                    out.write(png)
            covered = text = tinted = white = 0.0
            if state and state["box"]:
                ratio = state["ratio"] or 1
                covered, text, tinted, white = judge(png, [v * ratio for v in state["box"]])
            click_alerts = click_cover(m) if state and state["field"] and not state["hidden"] else []
            print(json.dumps({"case": name, "alerts": alerts, "covered": covered, "text": text, "tinted": tinted,
                              "white": white, "settled": settled, "click_alerts": click_alerts}), flush=True)
            m.call("WebDriver:Navigate", {"url": "about:blank"})
        with contextlib.suppress(Exception):
            m.call("Marionette:Quit", {"flags": ["eForceQuit"]})
    finally:
        if firefox:
            try:
                firefox.wait(15)
            except subprocess.TimeoutExpired:
                firefox.kill()
                firefox.wait()
        if serving:
            server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
