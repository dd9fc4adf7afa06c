#!/bin/sh
# Starts the development server on a free port, asks it for the settings answer, an answer from
# its folder and a sheet, and stops it.
server="$1"
d=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$d"' EXIT
printf '{"apply":"1"}' > "$d/init.json"
"$server" --folder "$d" --port 0 > "$d/out.txt" 2>&1 &
pid=$!
for i in 1 2 3 4 5 6 7 8 9 10; do
  base=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$d/out.txt")
  [ -n "$base" ] && break
  sleep 0.2
done
[ -n "$base" ] || { echo "the server did not start"; cat "$d/out.txt"; exit 1; }
answer=$(curl -s "$base/app/morvel/init.php?installsend=1&os=android")
[ "$answer" = '{"apply":"1"}' ] || { echo "settings answer: $answer"; exit 1; }
curl -s "$base/spreadsheets/d/dev/gviz/tq?tqx=out:csv&sheet=HINT" | head -1 | grep -q '^label,hint' || { echo "no HINT sheet"; exit 1; }
code=$(curl -s -o /dev/null -w '%{http_code}' "$base/x?tqx=out:csv&sheet=../../etc/passwd")
[ "$code" = 404 ] || { echo "a path-like sheet name got $code"; exit 1; }
curl -s "$base/app/qorads.php?appid=x" | grep -q '<html' || { echo "no ads page"; exit 1; }
curl -s "$base/app/ads/wind_chime.svg" | grep -q '<svg' || { echo "no picture of the ads page"; exit 1; }
code=$(curl -s -o /dev/null -w '%{http_code}' "$base/app/ads/..%2F..%2Fsettings%2Fapp.svg")
[ "$code" = 404 ] || { echo "a path-like picture name got $code"; exit 1; }
exit 0
