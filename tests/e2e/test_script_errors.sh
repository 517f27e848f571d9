#!/usr/bin/env bash
# Scripts that are wrong or cannot be carried out stop with status 2 and a
# message naming the line, instead of hanging or passing.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/game"
mkdir "$work/a-directory"
# A shot under a plain file cannot be written, even by root.
touch "$work/plain-file"
failed=0

# script text | what standard error must say
cases=(
  "wait 99999999999999999999|line 1: bad time '99999999999999999999'"
  "wait 4294967296|line 1: bad time '4294967296'"
  "key F5
repeat Space 99999999999|line 2: bad repeat count"
  "mouse down 40000 10|line 1: bad mouse position"
  "key F5
shot $work/plain-file/x.bmp|line 2: cannot write the shot $work/plain-file/x.bmp"
  "shot $work/no-such-dir/x.bmp|line 1: cannot write the shot"
)
for c in "${cases[@]}"; do
  script="${c%%|*}"
  want="${c#*|}"
  printf '%s\n' "$script" >"$work/case.vks"
  for source in file stdin; do
    set +e
    if [ "$source" = file ]; then
      timeout 20 "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$work/case.vks" \
        >"$work/out" 2>"$work/err"
    else
      timeout 20 "$VOKRA_BUILD/vokra-script" --dir "$work/game" - \
        <"$work/case.vks" >"$work/out" 2>"$work/err"
    fi
    status=$?
    set -e
    if [ "$status" != 2 ] || ! grep -qF -- "$want" "$work/err"; then
      echo "FAIL ($source): $(head -c 60 "$work/case.vks" | tr '\n' ';'): status $status, stderr: $(cat "$work/err")"
      failed=1
    fi
  done
done

# A directory given as the script.
set +e
timeout 20 "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$work/a-directory" \
  >"$work/out" 2>"$work/err"
status=$?
set -e
if [ "$status" != 2 ] || ! grep -qF "is a directory" "$work/err"; then
  echo "FAIL: a directory as the script: status $status, stderr: $(cat "$work/err")"
  failed=1
fi
[ "$failed" = 0 ] && echo "every wrong script stopped with status 2"
exit "$failed"
