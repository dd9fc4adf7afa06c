#!/bin/sh
# mz_art_bake on a small content folder: the sizes come from the scene and prefab files (a picture
# filling the canvas, one placed by hand, one kept to its aspect, one in a prefab included by a
# scene), at 1x and 2x; a second run rasterises nothing and leaves the bundle alone; a scene file
# that does not load is named, an SVG that does not rasterise is left out, and the rest is still
# baked.
# usage: art_bake_finds_sizes.sh MZ_ART_BAKE
set -u
bake=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/content
mkdir -p "$c/art" "$c/scenes" "$c/prefabs/parts"
svg() {  # name width height
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s"><rect width="%s" height="%s" fill="#3050d0"/></svg>\n' \
    "$2" "$3" "$2" "$3" >"$c/art/$1.svg"
}
svg bg 640 1136; svg box 10 10; svg wide 200 100; svg part 10 10
printf '<svg xmlns="http://www.w3.org/2000/svg"><unclosed' >"$c/art/broken.svg"
cat >"$c/scenes/One.json" <<'JSON'
{ "objects": [
  { "name": "Bg", "rect": { "fill": true }, "components": [ { "type": "Image", "src": "art/bg.svg" } ],
    "children": [
      { "name": "Box", "rect": { "xywh": [10, 20, 100, 50] }, "components": [ { "type": "Image", "src": "art/box.svg" } ] },
      { "name": "Wide", "rect": { "xywh": [0, 0, 300, 300] },
        "components": [ { "type": "Image", "src": "art/wide.svg", "preserve_aspect": true } ] },
      { "name": "Broken", "rect": { "xywh": [0, 0, 50, 50] }, "components": [ { "type": "Image", "src": "art/broken.svg" } ] },
      { "include": "parts/holder", "name": "Holder" } ] } ] }
JSON
cat >"$c/prefabs/parts/holder.json" <<'JSON'
{ "object": { "name": "Holder", "rect": { "xywh": [0, 0, 64, 32] },
  "components": [ { "type": "Image", "src": "art/part.svg" } ] } }
JSON
echo '{ "objects": [ { "name": "Broken", "nonsense": 1 } ] }' >"$c/scenes/Broken.json"

fail() { echo "FAIL: $*"; exit 1; }
out=$("$bake" "$c" "$work/art" "$work/cache" 2>&1) || fail "the bake failed: $out"
echo "$out" | grep -q "scenes/Broken.json does not load" || fail "the broken scene is not named: $out"
index=$(head -c 4096 "$work/art")
for want in art/bg.svg@640x1136 art/bg.svg@1280x2272 art/box.svg@100x50 art/box.svg@200x100 \
            art/wide.svg@300x150 art/wide.svg@600x300 art/part.svg@64x32 art/part.svg@128x64; do
  echo "$index" | grep -q "\"$want\"" || fail "$want is not baked: $index"
done
echo "$index" | grep -q "broken.svg@" && fail "the broken SVG is in the bundle: $index"
stamp=$(stat -c %Y.%s "$work/art")
sleep 1
out=$("$bake" "$c" "$work/art" "$work/cache" 2>&1) || fail "the second bake failed: $out"
echo "$out" | grep -q "(0 rasterised now)" || fail "the second bake rasterised again: $out"
[ "$(stat -c %Y.%s "$work/art")" = "$stamp" ] || fail "an unchanged bundle was written again"
# A changed picture is baked again, and only it.
svg box 20 10
out=$("$bake" "$c" "$work/art" "$work/cache" 2>&1) || fail "the third bake failed: $out"
echo "$out" | grep -q "(2 rasterised now)" || fail "a changed SVG is not baked again at its two sizes: $out"
echo "ok"
