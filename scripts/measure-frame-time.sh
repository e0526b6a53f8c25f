#!/bin/sh
# Measures the windowed game's frame time for the sandbox scene at 1280x720,
# drawn by Mesa's software renderer (llvmpipe) on a private Xvfb display:
# the release build renders FRAMES frames (default 600) without vsync, each
# frame's real time (simulation, drawing and presenting, GL finished) is
# recorded, the first 60 are dropped as warm-up, and the median, the 90th
# percentile and the mean are printed.
#
#   scripts/measure-frame-time.sh            print the figures
#   scripts/measure-frame-time.sh --write    also put them in docs/performance.md
#                                            under the "Rendering" heading
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
FRAMES=${FRAMES:-600}
WARMUP=60
SCENE=${SCENE:-Sandbox}
WRITE=no
[ "${1:-}" = "--write" ] && WRITE=yes

command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/install-deps.sh" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target unhooked >/dev/null

TMP=$(mktemp -d)
XPID=
cleanup() {
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$TMP/display" >/dev/null 2>&1 &
XPID=$!
i=0
while [ ! -s "$TMP/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$TMP/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$TMP/display")"
export DISPLAY

LIBGL_ALWAYS_SOFTWARE=1 ./build/release/unhooked --scene "$SCENE" --size 1280x720 --frames "$FRAMES" \
    --screenshot "$TMP/shot.png" --frame-times "$TMP/times" \
    --data-dir "$TMP/data" >/dev/null 2>"$TMP/log" || { cat "$TMP/log" >&2; exit 1; }

RENDERER=$(grep -o 'on llvmpipe[^)]*)' "$TMP/log" | head -n1 | sed 's/^on //')
[ -n "$RENDERER" ] || RENDERER=$(grep -o 'OpenGL .*' "$TMP/log" | head -n1)
CORES=$(nproc)
CPU=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
tail -n +"$((WARMUP + 1))" "$TMP/times" | sort -n >"$TMP/sorted"
N=$(wc -l <"$TMP/sorted")
[ "$N" -gt 0 ] || { echo "no frames were measured" >&2; exit 1; }
MEDIAN=$(awk -v n="$N" 'NR == int((n + 1) / 2) { printf "%.2f", $1 }' "$TMP/sorted")
P90=$(awk -v n="$N" 'NR == int(n * 0.9 + 0.999) { printf "%.2f", $1 }' "$TMP/sorted")
MEAN=$(awk '{ s += $1 } END { printf "%.2f", s / NR }' "$TMP/sorted")
FPS=$(awk -v m="$MEDIAN" 'BEGIN { printf "%.0f", 1000 / m }')

SECTION="$TMP/section"
cat >"$SECTION" <<END
## Rendering

\`scripts/measure-frame-time.sh\` (release build): the scene "$SCENE" at 1280x720 in the windowed
game's frame loop without vsync, drawn by Mesa's software renderer ($RENDERER) on Xvfb,
$CORES cores ($CPU). $N frames measured after $WARMUP frames of warm-up; a frame is the whole loop
iteration: input, the engine's frame, drawing, presenting, with GL finished.

| frame time | ms |
|---|---|
| median | $MEDIAN (about $FPS frames per second) |
| 90th percentile | $P90 |
| mean | $MEAN |

END
cat "$SECTION"

if [ "$WRITE" = yes ]; then
    DOC=docs/performance.md
    [ -f "$DOC" ] || printf '# Performance\n\n' >"$DOC"
    # Replace our section (up to the next "## " heading), keep everyone else's.
    awk -v section="$SECTION" '
        /^## / { if (skip) skip = 0; if ($0 == "## Rendering") { skip = 1; while ((getline line < section) > 0) print line; done = 1; next } }
        !skip { print }
        END { if (!done) { print ""; while ((getline line < section) > 0) print line } }
    ' "$DOC" >"$TMP/doc"
    cp "$TMP/doc" "$DOC"
    echo "written to $DOC"
fi
