#!/usr/bin/python3
"""Writes a scanned-looking PDF for the side-by-side lock comparison.

Every page is one full-page JPEG (DCTDecode) image of SIDE x SIDE pixels,
as a scanner makes them: the data is large and already compressed, so a
locking tool spends its time moving and encrypting stream bytes, not
parsing. The pictures are noise (a few distinct ones, encoded once), and
every page's copy carries a JPEG comment with its page number, so that no
two image streams are the same bytes. Needs Pillow (Debian: python3-pil).

Usage: make_scanned_pdf.py OUT [PAGES] [SIDE]     (defaults 140 and 1800)
"""
import io
import random
import sys

from PIL import Image

DISTINCT_PICTURES = 4


def noise_jpeg(side, seed):
    rng = random.Random(seed)
    # Half-tone noise between paper white and ink: large after JPEG, like a
    # scan at high quality.
    image = Image.frombytes("L", (side, side), rng.randbytes(side * side)).convert("RGB")
    out = io.BytesIO()
    image.save(out, "JPEG", quality=92)
    return out.getvalue()


def with_comment(jpeg, text):
    """The JPEG with a COM segment right after its start-of-image marker."""
    comment = text.encode()
    segment = b"\xff\xfe" + (len(comment) + 2).to_bytes(2, "big") + comment
    return jpeg[:2] + segment + jpeg[2:]


def main():
    out_name = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 140
    side = int(sys.argv[3]) if len(sys.argv) > 3 else 1800
    pictures = [noise_jpeg(side, seed) for seed in range(DISTINCT_PICTURES)]

    # 1 catalog, 2 page tree, 3 info; page k uses base+3k .. base+3k+2:
    # page, contents, image.
    base = 10
    page_no = lambda k: base + 3 * k
    offsets = {}
    with open(out_name, "wb") as out:
        def put(number, body):
            offsets[number] = out.tell()
            out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        put(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        kids = b" ".join(b"%d 0 R" % page_no(k) for k in range(pages))
        put(2, b"<< /Type /Pages /Count %d /Kids [ %s ] /MediaBox [ 0 0 612 792 ] >>" % (pages, kids))
        put(3, b"<< /Title (Scanned benchmark document) /Producer (make_scanned_pdf) "
               b"/CreationDate (D:20240101000000Z) >>")
        for k in range(pages):
            n = page_no(k)
            put(n, b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R "
                   b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (n + 1, n + 2))
            content = b"q 612 0 0 792 0 0 cm /Im0 Do Q"
            put(n + 1, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
            jpeg = with_comment(pictures[k % DISTINCT_PICTURES], "page %d" % (k + 1))
            put(n + 2, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                       b"/BitsPerComponent 8 /Filter /DCTDecode /Length %d >>\nstream\n"
                       % (side, side, len(jpeg)) + jpeg + b"\nendstream")

        size = max(offsets) + 1
        xref = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        for number in range(1, size):
            if number in offsets:
                out.write(b"%010d 00000 n \n" % offsets[number])
            else:
                out.write(b"0000000000 65535 f \n")
        out.write(b"trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


if __name__ == "__main__":
    main()
