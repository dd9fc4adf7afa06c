#!/bin/sh
# The content checker's escape-game lint on a copy of the shipped sheets with faults put in:
# a conversation nothing names, a hint row no checkpoint shows and a lock code the stage never
# shows are warnings (the check still passes, so content being written is not blocked); an item
# given by two pick-up rows is an error.
# usage: content_lint_reports.sh SOURCE_DIR CHECKER
set -u
src=$1
check=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/content"
ln -s "$src/game" "$scratch/game"
for e in "$src"/content/*; do
  [ "$(basename "$e")" = bundles ] || ln -s "$e" "$scratch/content/$(basename "$e")"
done
cp -r "$src/content/bundles" "$scratch/content/bundles"
sheets="$scratch/content/bundles/myresources"
fail() {
  echo "FAIL: $*"
  exit 1
}
expect_line() {
  printf '%s\n' "$out" | grep -F -- "$1" >/dev/null || fail "no line with: $1"
}

# ---- the shipped sheets: the box code (8月24日 in the calendar's line) is found
out=$("$check" "$scratch" 2>&1)
printf '%s\n' "$out" | grep -F '"a_kibako_inputbox"' >/dev/null && fail "the shipped box code was reported: $out"

# ---- judgement calls: warnings, and the check passes
printf '%s\n' 'st01_nobody_says,,,start:ane,ane,,だれも よばない せりふ。,,,' >>"$sheets/STAGE.csv"
printf '%s\n' 'だれも見ないヒント,どこにも つながらない ヒント。,,こたえ。' >>"$sheets/HINT.csv"
sed -i 's/a_kibako_inputbox,,A,Win,code@0824/a_kibako_inputbox,,A,Win,code@9137/' "$sheets/OBJECTDATA.csv"
out=$("$check" "$scratch" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || fail "warnings alone must not fail the check (exit $rc)"
expect_line 'warning: STAGE.csv:'
expect_line 'conversation "st01_nobody_says" is named by no script, scene or row'
expect_line 'belongs to no checkpoint in PROGRESS'
expect_line 'the code 9137 of "a_kibako_inputbox" appears in no conversation, hint or picture'

# ---- a plain fault: an error, and the check fails
printf '%s\n' 'ポット,item_pod,,A,Get,' >>"$sheets/OBJECTDATA.csv"
out=$("$check" "$scratch" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 1 ] || fail "an item given twice must fail the check (exit $rc)"
expect_line 'item "item_pod" is given twice'
echo "ok"
