#!/usr/bin/env bash
# Checks the Debian package as a user and Debian's tools meet it. One check
# per run, so that each is a test of its own:
#
#   check_package.sh CHECK DEB SOURCE_ROOT VERSION
#
#   lintian       lintian finds no error (its warnings are printed)
#   layout        the files, and only they, where the file-system standard
#                 puts them; the control fields and the changelog's version
#   metadata      desktop-file-validate and appstreamcli validate pass, and
#                 the desktop entry, icon and AppStream id agree
#   manuals       the manual pages render without warnings and name every
#                 option of sarvane-cli's --help
#   completion    bash completes commands, options, fixed values and PDF files
#   installed     the installed sarvane-cli, run by an unprivileged user, locks
#                 with a view limit from the templates under share/; the
#                 window starts
set -euo pipefail
# No "producer | grep -q": grep leaves at its first match, the producer then
# dies of SIGPIPE and pipefail fails a check that held. Output is taken
# whole first and searched after.
check=$1
deb=$2
source_root=$3
version=$4

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root=$scratch/root
dpkg -x "$deb" "$root"
cli=$root/usr/bin/sarvane-cli

fail() {
  echo "check_package $check: $*" >&2
  exit 1
}

# The options each command's --help names, one a line, sorted.
help_options() {
  "$cli" "$@" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

check_lintian() {
  # Lintian reads the package as given; --display-info shows what it merely notes.
  local report=$scratch/lintian.txt
  lintian --display-info --tag-display-limit 0 "$deb" >"$report" 2>&1 || true
  cat "$report"
  if grep -q '^E: ' "$report"; then fail "lintian reports errors"; fi
  # Lintian ends on a report of its own failure (a check that crashed) too.
  if grep -qiE '^(internal error|lintian: .*fail)' "$report"; then fail "lintian did not finish"; fi
}

check_layout() {
  local expected=(
    usr/bin/sarvane
    usr/bin/sarvane-cli
    usr/share/applications/sarvane.desktop
    usr/share/bash-completion/completions/sarvane-cli
    usr/share/doc/sarvane/changelog.gz
    usr/share/doc/sarvane/copyright
    usr/share/icons/hicolor/scalable/apps/sarvane.svg
    usr/share/man/man1/sarvane-cli.1.gz
    usr/share/man/man1/sarvane.1.gz
    usr/share/metainfo/invalid.sarvane.sarvane.metainfo.xml
  )
  local size kind file
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/sarvane.png")
  done
  for kind in date url date_url; do
    for file in doc_script.txt usr_script.txt; do
      expected+=("usr/share/sarvane/templates/$kind/$file")
    done
  done
  diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) ||
    fail "the package's files differ from the layout (< expected, > found)"

  for file in usr/bin/sarvane usr/bin/sarvane-cli; do
    [ "$(stat -c %a "$root/$file")" = 755 ] || fail "$file is not mode 755"
  done
  for size in 16 22 24 32 48 64 128 256; do
    grep -q "PNG image data, $size x $size," <<<"$(file "$root/usr/share/icons/hicolor/${size}x${size}/apps/sarvane.png")" ||
      fail "the ${size}x${size} icon is no PNG of that size"
  done

  local field
  for field in "Package: sarvane" "Version: $version" "Architecture: $(dpkg --print-architecture)"; do
    grep -qx "${field#*: }" <<<"$(dpkg-deb -f "$deb" "${field%%:*}")" || fail "control field is not '$field'"
  done
  # Dependencies come from the programs' libraries (shlibdeps).
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for field in libc6 libstdc++6 libqt6widgets6 libssl3 libidn12 qt6-qpa-plugins; do
    grep -qxF "$field" <<<"$(tr ',' '\n' <<<"$depends" | awk '{print $1}')" || fail "Depends lacks $field: $depends"
  done
  grep -q 'PDFファイルの保護されたコピーを作ります' <<<"$(dpkg-deb -f "$deb" Description)" ||
    fail "the description has no Japanese part"
  [ "$(zcat "$root/usr/share/doc/sarvane/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
    fail "the changelog's first entry is not version $version"
}

check_metadata() {
  desktop-file-validate "$root/usr/share/applications/sarvane.desktop" || fail "desktop-file-validate failed"
  local metainfo=$root/usr/share/metainfo/invalid.sarvane.sarvane.metainfo.xml
  appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate failed"
  grep -q '<launchable type="desktop-id">sarvane.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not launch sarvane.desktop"
  grep -qx 'Icon=sarvane' "$root/usr/share/applications/sarvane.desktop" || fail "the desktop entry's icon is not sarvane"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata does not name release $version"
}

check_manuals() {
  local page output
  for page in sarvane sarvane-cli; do
    output=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$output" ] || fail "$page(1) renders with warnings: $output"
  done
  local source command option
  source=$(zcat "$root/usr/share/man/man1/sarvane-cli.1.gz" | sed 's/\\-/-/g')
  for command in "" lock info rewrite; do
    for option in $(help_options $command); do
      grep -qF -- "$option" <<<"$source" || fail "sarvane-cli(1) does not document $command $option"
    done
  done
}

check_completion() {
  local work=$scratch/files
  mkdir -p "$work/folder"
  touch "$work/report.pdf" "$work/notes.txt" "$work/settings.ini"
  # Each row: the words typed so far (the last one is being completed), then
  # the completions expected, sorted and joined by blanks.
  local rows=(
    "sarvane-cli |--help --version info lock rewrite"
    "sarvane-cli lock --|$(help_options lock | tr '\n' ' ' | sed 's/ $//')"
    "sarvane-cli info --|$(help_options info | tr '\n' ' ' | sed 's/ $//')"
    "sarvane-cli rewrite --|$(help_options rewrite | tr '\n' ' ' | sed 's/ $//')"
    "sarvane-cli lock --level |128 40 aes256"
    "sarvane-cli rewrite --encrypt=a|aes256"
    "sarvane-cli rewrite --compress |flate rle"
    # Items after the last comma of a list.
    "sarvane-cli lock --deny print,a|print,accessibility print,annotate print,assemble"
    # PDF files and folders, not other files.
    "sarvane-cli lock --owner o |folder report.pdf"
    "sarvane-cli lock --settings |folder settings.ini"
    "sarvane-cli lock --out |folder"
  )
  local row got
  for row in "${rows[@]}"; do
    got=$(cd "$work" && bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      compopt() { :; }  # outside a real completion it only complains
      line=$2
      read -r -a COMP_WORDS <<<"$line"
      [ "${line: -1}" = " " ] && COMP_WORDS+=("")
      COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _sarvane_cli sarvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sed "s|/$||" | sort | tr "\n" " " | sed "s/ $//"
    ' check "$root/usr/share/bash-completion/completions/sarvane-cli" "${row%%|*}")
    [ "$got" = "${row#*|}" ] || fail "'${row%%|*}' completes to '$got', not '${row#*|}'"
  done
}

check_installed() {
  [ ! -e "$root/usr/bin/date" ] || fail "templates beside the installed program"
  # A line only the installed template holds shows which copy was read.
  printf '// read from share/sarvane/templates\r\n' >>"$root/usr/share/sarvane/templates/date/doc_script.txt"
  chmod -R a-w "$root"

  # A runtime folder of its own keeps the window apart from any other
  # copy the same user runs meanwhile (one window per user).
  local home=$scratch/home work=$scratch/work runtime=$scratch/runtime
  mkdir -p "$home" "$work/locked" "$runtime"
  chmod 700 "$runtime"
  cp "$source_root/tests/fixtures/lock_three_pages.pdf" "$work/input.pdf"
  # Root may write anywhere, so the runs go as an unprivileged user then.
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$home" "$work" "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  run() {
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
      "${as_user[@]}" "$@")
  }
  run "$cli" lock --owner o --expire 2099/12/31 --out "$work/locked" input.pdf >"$scratch/lock.log" 2>&1 ||
    { cat "$scratch/lock.log" >&2; fail "lock --expire failed"; }
  cat "$scratch/lock.log"
  [ "$(run id -u)" -ne 0 ] || fail "the lock ran as root"
  qpdf --password=o --qdf --object-streams=disable "$work/locked/input.pdf" "$scratch/plain.pdf"
  grep -q 'read from share/sarvane/templates' "$scratch/plain.pdf" ||
    fail "the view-limit script was not made from the installed template"
  grep -q '2099/12/31' "$scratch/plain.pdf" || fail "the view-limit script does not hold the date"

  run timeout 5 "$root/usr/bin/sarvane" >"$scratch/window.log" 2>&1 && status=0 || status=$?
  [ "$status" -eq 124 ] || { cat "$scratch/window.log" >&2; fail "the window ended with status $status"; }
}

"check_$check"
echo "check_package $check: passed"
