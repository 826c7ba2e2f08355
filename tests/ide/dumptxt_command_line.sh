#!/bin/bash
# "talvoc file.tap -dumptxt" through the program itself: a tape made by
# zmakebas is loaded, its listing written beside it as file.tap_BASIC.txt,
# and the program ends; so for a program the text cannot hold, whose lines
# are named. A file that is no program writes nothing and fails.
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

# A program that a text cannot hold (line 2's length field covers a stray
# byte, so that LIST reads the next line as 32768): the listing is written
# all the same, the program ends by itself, and the lines that will not come
# back are named on standard error and in the log.
# tap <file> <name> <data bytes in hex> [<program length>]: a tape of one
# program entry, no autostart; the program length is all the data unless given.
tap() {
  local file="$1" name="$2" data=($3) header=() block=() x b
  local n=${#data[@]}
  local p=${4:-$n}
  header=(00 $(printf '%02x ' $(printf '%-10.10s' "$name" | od -An -tu1)) \
          $(printf '%02x %02x' $((n & 255)) $((n >> 8))) 00 80 $(printf '%02x %02x' $((p & 255)) $((p >> 8))))
  x=0; for b in "${header[@]}"; do x=$((x ^ 0x$b)); done
  block=(13 00 00 "${header[@]}" $(printf '%02x' $x))
  x=255; for b in "${data[@]}"; do x=$((x ^ 0x$b)); done
  block+=($(printf '%02x %02x' $(((n + 2) & 255)) $(((n + 2) >> 8))) ff "${data[@]}" $(printf '%02x' $x))
  printf "$(printf '\\x%s' "${block[@]}")" > "$file"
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

echo "not a tape" > "$dir/bad.tap"
if timeout 60 "$app" "$dir/bad.tap" -dumptxt; then echo "a file that is no program was dumped"; exit 1; fi
[ ! -e "$dir/bad.tap_BASIC.txt" ] || { echo "a listing was written for a file that is no program"; exit 1; }
echo "ok"
