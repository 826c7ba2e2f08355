#!/bin/bash
# "talvoc file.tap -dumptxt" through the program itself: a tape made by
# zmakebas is loaded, its listing written beside it as file.tap_BASIC.txt,
# and the program ends. A file that is no program writes nothing and fails.
# Usage: dumptxt_command_line.sh <path of the talvoc program>
set -u
app="$1"
command -v zmakebas >/dev/null 2>&1 || { echo "zmakebas is not installed: skipped"; exit 77; }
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

timeout 60 "$app" "$dir/prog.tap" -dumptxt
status=$?
[ "$status" -eq 0 ] || { echo "talvoc -dumptxt ended with status $status"; exit 1; }
out="$dir/prog.tap_BASIC.txt"
[ -f "$out" ] || { echo "no $out written"; exit 1; }
expected=$'Auto 10\r\n  10 REM dump test\r\n  20 FOR i=1 TO 3: PRINT i;" ";: NEXT i\r\n  30 IF i>3 THEN PRINT "done"\r\n'
actual=$(cat "$out"; echo x)
actual=${actual%x}
if [ "$actual" != "$expected" ]; then
  echo "unexpected listing:"; cat -A "$out"; exit 1
fi

echo "not a tape" > "$dir/bad.tap"
if timeout 60 "$app" "$dir/bad.tap" -dumptxt; then echo "a file that is no program was dumped"; exit 1; fi
[ ! -e "$dir/bad.tap_BASIC.txt" ] || { echo "a listing was written for a file that is no program"; exit 1; }
echo "ok"
