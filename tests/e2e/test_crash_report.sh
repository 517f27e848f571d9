#!/usr/bin/env bash
# A fault inside the core appends a dated report to errlog.txt, shows it in
# a "Fatal error" box and ends with exit code -1; two crashes leave two
# entries in order; when the log cannot be written the box is still shown.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/game"
fail=0
for run in 1 2; do
  set +e
  out="$(printf 'key F6\ncrash\nkey F7\n' | "$VOKRA_BUILD/vokra-script" --dir "$work/game" -)"
  status=$?
  set -e
  [ "$status" = 255 ] || { echo "FAIL: run $run ended with $status"; fail=1; }
  [ "$(printf '%s\n' "$out" | tail -1)" = "exit -1" ] ||
    { echo "FAIL: run $run: no exit -1 line: $out"; fail=1; }
  box="$(printf '%s\n' "$out" | grep '^messagebox Fatal error: ' || true)"
  [ -n "$box" ] || { echo "FAIL: run $run: no Fatal error box"; fail=1; }
done

/usr/bin/python3 - "$work/game/errlog.txt" "$box" <<'PY' || fail=1
import re, sys
log = open(sys.argv[1]).read()
box = sys.argv[2][len("messagebox Fatal error: "):].replace("\\n", "\n")
date = r"(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), \d\d\.\d\d\.\d{4}\., \d\d:\d\d:\d\d\n"
hexa = r"[0-9A-F]"
block = (r"Program terminating\.\nVersion: v0\.91\nWindows: NT\n"
         r"Exception code: C0000005\n"
         rf"Exception address: {hexa}{{8,}}\nBase address: {hexa}{{8,}}\n"
         rf"Address of main\(\): {hexa}{{8,}}\nRegisters:\n"
         rf"EAX: {hexa}{{16}} EBX: {hexa}{{16}} ECX: {hexa}{{16}}\n"
         rf"EDX: {hexa}{{16}} ESI: {hexa}{{16}} EDI: {hexa}{{16}}\n"
         rf"EBP: {hexa}{{16}} ESP: {hexa}{{16}} EIP: {hexa}{{16}}\n\n")
entries = re.findall(date + block, log)
if not re.fullmatch("(?:" + date + block + "){2}", log):
    print("FAIL: errlog.txt is not two entries of the expected layout:\n" + log)
    sys.exit(1)
# The box shows the report block of the last entry, without its date line.
last = log[log.rindex("Program terminating."):]
if last != box:
    print("FAIL: the box does not show the last report block")
    sys.exit(1)
PY

# The log cannot be written (a directory stands in its place): the box is
# still shown and the program still ends with -1.
rm -f "$work/game/errlog.txt"
mkdir "$work/game/errlog.txt"
set +e
out="$(printf 'crash\n' | "$VOKRA_BUILD/vokra-script" --dir "$work/game" -)"
status=$?
set -e
[ "$status" = 255 ] || { echo "FAIL: unwritable log: status $status"; fail=1; }
printf '%s\n' "$out" | grep -q '^messagebox Fatal error: Program terminating' ||
  { echo "FAIL: unwritable log: no box: $out"; fail=1; }

# The 9x family is named in the report.
rm -rf "$work/game/errlog.txt"
printf 'crash\n' | "$VOKRA_BUILD/vokra-script" --os 9x --dir "$work/game" - >/dev/null || true
grep -q '^Windows: 9x$' "$work/game/errlog.txt" || { echo "FAIL: no 9x line"; fail=1; }

[ "$fail" = 0 ] && echo ok
exit "$fail"
