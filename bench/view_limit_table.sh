#!/usr/bin/env bash
# Size and time of a lock with and without a view limit, per page count:
# one table row per page count with the input's size, the output's size and
# the median wall time and peak memory of each lock (runs interleaved, so a
# busy machine slows both alike), the bytes the limit adds per page, the
# time ratio with/without, and each time relative to the first row's scaled
# by the page count (1.00 = linear).
#
# usage: bench/view_limit_table.sh [RUNS] [PAGES...]   (defaults 3; 2000 20000)
# env:   SARVANE_BENCH_BUILD  build folder (default build/bench-release)
#        SARVANE_BENCH_LIMIT  the limit options (default "--expire 2099/12/31")
set -euo pipefail

runs=${1:-3}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2000 20000)
root=$(cd "$(dirname "$0")/.." && pwd)
limit=${SARVANE_BENCH_LIMIT:---expire 2099/12/31}
[ -x /usr/bin/time ] || { echo "view_limit_table: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
cli=$("$root/bench/release_cli.sh")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%8s %12s %12s %12s %9s %9s %9s %9s %8s %7s %9s\n' pages input out_plain out_limit B/page \
  s_plain s_limit MiB_limit ratio linear mem_bound
first_pages="" first_plain="" first_limit=""
for pages in "${counts[@]}"; do
  in="$work/in$pages.pdf"
  python3 "$root/bench/make_big_pdf.py" "$in" "$pages"
  for kind in plain limit; do : > "$work/$kind.time"; : > "$work/$kind.mem"; done
  for ((r = 0; r < runs; r++)); do
    for kind in plain limit; do
      options=""
      [ "$kind" = limit ] && options=$limit
      rm -rf "$work/out-$kind" && mkdir "$work/out-$kind"
      # shellcheck disable=SC2086
      /usr/bin/time -f "%e %M" -o "$work/run" "$cli" lock --owner o --out "$work/out-$kind" $options "$in" >/dev/null 2>&1
      read -r secs kib < "$work/run"
      echo "$secs" >> "$work/$kind.time"
      echo "$kib" >> "$work/$kind.mem"
    done
  done
  in_size=$(stat -c %s "$in")
  plain_size=$(stat -c %s "$work/out-plain/in$pages.pdf")
  limit_size=$(stat -c %s "$work/out-limit/in$pages.pdf")
  t_plain=$(median < "$work/plain.time")
  t_limit=$(median < "$work/limit.time")
  mem=$(median < "$work/limit.mem")
  if [ -z "$first_pages" ]; then first_pages=$pages first_plain=$t_plain first_limit=$t_limit; fi
  awk -v p="$pages" -v i="$in_size" -v a="$plain_size" -v b="$limit_size" -v tp="$t_plain" -v tl="$t_limit" \
      -v m="$mem" -v fp="$first_pages" -v fl="$first_limit" 'BEGIN {
    printf "%8d %12d %12d %12d %9.0f %9.2f %9.2f %9.1f %8.2f %7.2f %9.1f\n", p, i, a, b, (b - a) / p, tp, tl,
      m / 1024, tl / (tp > 0 ? tp : 1), (fl > 0 ? tl / (fl * p / fp) : 0), (3 * i + 20 * 1048576) / 1048576 }'
done
echo "limit options: $limit; ratio = limit/plain time; linear = limit time / (first row's x pages ratio);" \
     "mem_bound = 3 x input + 20 MiB" >&2
