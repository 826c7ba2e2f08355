#!/bin/bash
# "talvoc file.tap -dumptxt" through the program itself: a tape made by
# zmakebas is loaded, its listing written beside it as file.tap_BASIC.txt,
# and the program ends; so for a program the text cannot hold, whose lines
# are named. A file that is no program writes nothing and fails, saying why
# as File > Open does.
# Usage: dumptxt_command_line.sh <path of the talvoc program>
set -u
app="$1"
if ! command -v zmakebas >/dev/null 2>&1; then
  echo "zmakebas is not installed"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# No settings or instance files of the user's are touched.
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir"

cat > "$dir/prog.bas" <<'BAS'
10 REM dump test
20 FOR i=1 TO 3: PRINT i;" ";: NEXT i
30 IF i>3 THEN PRINT "done"
BAS
zmakebas -a 10 -n dump -o "$dir/prog.tap" "$dir/prog.bas" || { echo "zmakebas failed"; exit 1; }

timeout 60 "$app" "$dir/prog.tap" -dumptxt 2> "$dir/prog.err"
status=$?
[ ! -s "$dir/prog.err" ] || { echo "a program the text holds was reported:"; cat "$dir/prog.err"; exit 1; }
[ "$status" -eq 0 ] || { echo "talvoc -dumptxt ended with status $status"; exit 1; }
out="$dir/prog.tap_BASIC.txt"
[ -f "$out" ] || { echo "no $out written"; exit 1; }
expected=$'Auto 10\r\n  10 REM dump test\r\n  20 FOR i=1 TO 3: PRINT i;" ";: NEXT i\r\n  30 IF i>3 THEN PRINT "done"\r\n'
actual=$(cat "$out"; echo x)
actual=${actual%x}
if [ "$actual" != "$expected" ]; then
  echo "unexpected listing:"; cat -A "$out"; exit 1
fi

# block <flag> <bytes in hex>: a TAP block (its length, the flag, the bytes
# and their checksum) in hex.
block() {
  local flag="$1" bytes=($2) x b
  local n=$((${#bytes[@]} + 2))
  x=$((0x$flag)); for b in "${bytes[@]}"; do x=$((x ^ 0x$b)); done
  echo $(printf '%02x %02x' $((n & 255)) $((n >> 8))) "$flag" "${bytes[@]}" $(printf '%02x' $x)
}
# header <type> <name> <length> <parameter 1> <parameter 2>: a header's bytes
# in hex.
header() {
  local word
  echo "$(printf '%02x' "$1")" $(printf '%02x ' $(printf '%-10.10s' "$2" | od -An -tu1)) \
    $(for word in "$3" "$4" "$5"; do printf '%02x %02x ' $((word & 255)) $((word >> 8)); done)
}
# Writes the hex bytes as a file.
bytes() { printf "$(printf '\\x%s' $2)" > "$1"; }

# A program that a text cannot hold (line 2's length field covers a stray
# byte, so that LIST reads the next line as 32768): the listing is written
# all the same, the program ends by itself, and the lines that will not come
# back are named on standard error and in the log.
# tap <file> <name> <data bytes in hex> [<program length>]: a tape of one
# program entry, no autostart; the program length is all the data unless given.
tap() {
  local data=($3)
  local n=${#data[@]}
  bytes "$1" "$(block 00 "$(header 0 "$2" $n 32768 ${4:-$n})") $(block ff "$3")"
}
tap "$dir/lossy.tap" lossy "00 01 0c 00 ea 20 70 72 6f 74 65 63 74 65 64 0d
  00 02 03 00 fb 0d 80 00 0a 3f ff 11 07 ef 22 22 af 0d"
timeout 60 "$app" "$dir/lossy.tap" -dumptxt 2> "$dir/lossy.err"
status=$?
[ "$status" -eq 0 ] || { echo "talvoc -dumptxt of a lossy program ended with status $status"; cat "$dir/lossy.err"; exit 1; }
out="$dir/lossy.tap_BASIC.txt"
grep -q '^   1 REM  protected' "$out" 2>/dev/null || { echo "no listing in $out:"; cat -A "$out"; exit 1; }
said="$out: A .bas file cannot hold every byte of this program: lines 2 and 32768 will not come back as they are."
grep -qxF "$said" "$dir/lossy.err" || { echo "standard error does not name the lines:"; cat "$dir/lossy.err"; exit 1; }
log="$XDG_DATA_HOME/talvoc/talvoC.log"
grep -qF " $said" "$log" 2>/dev/null || { echo "the log does not name the lines:"; cat "$log"; exit 1; }
# The log has the run's lines only, none of the machine it loads on.
if grep -qF "Emulation" "$log"; then echo "the log has the machine's start:"; cat "$log"; exit 1; fi

# Variables the text carries whole: code after the end marker, and a header
# whose program length ends inside the last line. Nothing is named.
tap "$dir/vars.tap" vars "00 0a 02 00 ea 0d 00 14 02 00 ea 0d 61 00 00 01 00 00 80 01 2a 00 c9" 9
timeout 60 "$app" "$dir/vars.tap" -dumptxt 2> "$dir/vars.err"
status=$?
[ "$status" -eq 0 ] || { echo "talvoc -dumptxt of a program with variables ended with status $status"; exit 1; }
[ ! -s "$dir/vars.err" ] || { echo "variables the text holds were reported:"; cat "$dir/vars.err"; exit 1; }
out="$dir/vars.tap_BASIC.txt"
for expected in 'Var a: Num = 1' 'Var: Bytes = "\  \#001*\#000\#201"' \
                '# Variables start 3 bytes before the end of the lines'; do
  grep -qxF "$expected"$'\r' "$out" 2>/dev/null || { echo "no line '$expected' in $out:"; cat -A "$out"; exit 1; }
done

# A program too large for memory (20,000 lines, about 480 KB of text): only
# its first lines would load, so no listing is written as if it were whole;
# the command says why on standard error and in the log, and fails.
seq 1 20000 | sed 's/.*/& PRINT "line &"/' > "$dir/big.bas"
timeout 60 "$app" "$dir/big.bas" -dumptxt 2> "$dir/big.err"
status=$?
[ "$status" -ne 0 ] || { echo "talvoc -dumptxt of a program too large for memory ended with status 0"; exit 1; }
[ ! -e "$dir/big.bas_BASIC.txt" ] || {
  echo "a listing of $(wc -l < "$dir/big.bas_BASIC.txt") lines was written for a program of 20000"; exit 1; }
said="big.bas does not fit in memory: "
grep -qF "$said" "$dir/big.err" || { echo "standard error does not say that it does not fit:"; cat "$dir/big.err"; exit 1; }
grep -qF " $said" "$log" || { echo "the log does not say that it does not fit:"; cat "$log"; exit 1; }

# Files that bring no program: nothing is written, and standard error says
# why, as File > Open says it, below the file's name; the status is 1.
program=$(block ff "00 0a 02 00 ea 0d")
bytes "$dir/code.tap" "$(block 00 "$(header 3 code 3 32768 0)") $(block ff "c9 00 00")"
bytes "$dir/headeronly.tap" "$(block 00 "$(header 0 lone 6 32768 6)")"
bytes "$dir/nodata.tap" "$(block 00 "$(header 0 lost 6 32768 6)") $(block 00 "$(header 3 code 3 32768 0)")"
bytes "$dir/damaged.tap" "$(block 00 "$(header 0 hurt 6 32768 6)") ${program% *} 00"
echo "not a tape" > "$dir/bad.tap"
echo "not a tape" > "$dir/bad.tzx"
while IFS='|' read -r name reason; do
  timeout 60 "$app" "$dir/$name" -dumptxt 2> "$dir/$name.err" < /dev/null
  status=$?
  [ "$status" -eq 1 ] || { echo "talvoc -dumptxt of $name ended with status $status"; exit 1; }
  [ ! -e "$dir/${name}_BASIC.txt" ] || { echo "a listing was written for $name"; exit 1; }
  expected="The file did not load as a program: $dir/$name"$'\n'"$reason"
  [ "$(cat "$dir/$name.err")" = "$expected" ] || {
    echo "standard error for $name is not the reason File > Open gives:"; cat "$dir/$name.err"; exit 1; }
done <<'CASES'
code.tap|The tape holds no program.
headeronly.tap|The data block of program "lone" is missing: the tape ends after its header.
nodata.tap|The data block of program "lost" is missing: the block after its header is not a data block.
damaged.tap|The data block of program "hurt" is damaged: its checksum does not agree with its bytes.
bad.tap|File not recognised
bad.tzx|File not recognised
CASES
echo "ok"
