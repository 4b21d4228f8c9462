#!/bin/sh
# The game with one broken level file (17) in a copy of the assets: starting that level stops with
# the reason and a non-zero exit, the menu refuses it, and the level beside it still plays.
# usage: broken_level.sh BUSGAME SOURCE_DIR
set -u
exe=$1
src=$2
d=$(mktemp -d /tmp/busgame-broken-XXXXXX)
trap 'rm -rf "$d"' EXIT
cp -r "$src/assets/." "$d/"
echo '{ not a level' > "$d/levels/level17.json"
export BUSGAME_ASSETS="$d"

"$exe" --headless --level 17 --seconds 20 --save-dir "$d/s1" > "$d/out1" 2>&1
echo "start17 exit=$?"
grep -c "level 17 cannot be played: .*level17.json: not valid JSON" "$d/out1"

printf '%s\n' '{"frame":0,"set":{"Unlock_Levels":30}}' '{"frame":5,"call":"MenuNew.LevelButton","args":[17]}' > "$d/menu.jsonl"
"$exe" --headless --scene MenuManager --frames 12 --script "$d/menu.jsonl" --save-dir "$d/s2" > "$d/out2" 2>&1
echo "menu17 exit=$? loading=$(grep -c 'scene: Loading' "$d/out2") refused=$(grep -c 'error: level 17 cannot be played' "$d/out2")"

"$exe" --headless --level 16 --seconds 20 --save-dir "$d/s3" > "$d/out3" 2>&1
echo "start16 exit=$? levels=$(grep -c 'scene: Levels' "$d/out3")"
