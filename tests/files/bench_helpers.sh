#!/bin/bash
# The processes the benchmarks time against their peers (bench/<name>) on
# what they read: a .bas of 33 KB is placed in memory whole; a .bas too large
# for memory (20,000 lines) is refused, and no byte past the end of memory is
# written out; a picture is converted. Run by make test, and by make
# fuzz-asan on the sanitizers' build, where a read past the machine's memory
# stops the process.
# Usage: bench_helpers.sh <bas_reader> <picture_reader>
set -u
bas_reader="$1"
picture_reader="$2"
if ! command -v convert >/dev/null 2>&1; then
  echo "convert (imagemagick) is not installed"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The most bytes that lie from PROG (23755) to the end of memory.
room=$((65536 - 23755))
seq 1 1000 | sed 's/.*/& PRINT "line of the listing";a$;b$/' > "$dir/fits.bas"
"$bas_reader" "$dir/fits.bas" "$dir/fits.prog"
status=$?
[ "$status" -eq 0 ] || { echo "bas_reader on a .bas that fits ended with status $status"; exit 1; }
size=$(stat -c %s "$dir/fits.prog")
[ "$size" -gt 30000 ] && [ "$size" -le "$room" ] || { echo "bas_reader placed $size bytes of a .bas that fits"; exit 1; }

seq 1 20000 | sed 's/.*/& PRINT "line &"/' > "$dir/big.bas"
"$bas_reader" "$dir/big.bas" "$dir/big.prog"
status=$?
[ "$status" -eq 2 ] || { echo "bas_reader on a .bas too large for memory ended with status $status, not 2"; exit 1; }
size=$(stat -c %s "$dir/big.prog")
[ "$size" -le "$room" ] || { echo "bas_reader wrote $size bytes where $room lie from PROG to the end of memory"; exit 1; }

convert -size 320x240 gradient:red-blue "$dir/picture.png" || { echo "convert failed"; exit 1; }
"$picture_reader" "$dir/picture.png"
status=$?
[ "$status" -eq 0 ] || { echo "picture_reader ended with status $status"; exit 1; }
echo "ok"
