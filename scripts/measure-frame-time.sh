#!/bin/sh
# Measures the game's frame time at 1280x720 drawn by Mesa's software
# renderer (llvmpipe) on a private Xvfb display, in one run:
#   1. a clear-and-swap program of the same window size (the floor: what
#      clearing and presenting a frame costs on this machine), and
#   2. GameScene with the view flown along a fixed route through the rooms
#      (tools/render-tour: cell, store, hall, exit and back; the engine's frame,
#      drawing, presenting, GL finished, no vsync).
# The first WARMUP frames of each are dropped; the median, the 95th percentile
# and the ratio of the game's median to the floor's are printed, and the
# processor time a frame of each (every thread of the program, user and
# system: llvmpipe shades on the program's own threads). On a machine shared
# with other work the real times only say what was left over; the processor
# time is what a frame cost, and compares runs taken at different loads.
#
#   RENDER_SCALE=S scripts/measure-frame-time.sh  the 3D view at S of the
#                                               window a side (default: the
#                                               renderer's own for this GPU)
#
#   scripts/measure-frame-time.sh               print the figures
#   scripts/measure-frame-time.sh --write       also put them in docs/performance.md
#                                               under the "Rendering" heading
#   SHOTS=DIR scripts/measure-frame-time.sh     also write a screenshot per stop
#   TOUR_ARGS="--no-shadows" scripts/...        more options for the tour
# The tour's figures for each leg of the route (the stop it starts at) follow
# on standard error: where the slowest frames come from.
set -eu
cd "$(dirname "$0")/.."
PER_LEG=${PER_LEG:-120}
WARMUP=60
SCENE=${SCENE:-GameScene}
SIZE=1280x720
WRITE=no
[ "${1:-}" = "--write" ] && WRITE=yes

command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/install-deps.sh" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target unhooked-render-tour >/dev/null
# Other work on the machine (builds) would take the cores from llvmpipe's
# threads mid-frame; NICE (default -15 when run as root) raises the measured
# programs above it.
NICE=${NICE:-$([ "$(id -u)" = 0 ] && echo -15 || echo 0)}
TOUR="nice -n $NICE ./build/release/tools/unhooked-render-tour"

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
export DISPLAY LIBGL_ALWAYS_SOFTWARE=1

$TOUR --clear-only --scene "$SCENE" --size $SIZE --frames-per-leg "$PER_LEG" \
    --frame-times "$TMP/clear" --data-dir "$TMP/data" >/dev/null 2>"$TMP/log-clear" || { cat "$TMP/log-clear" >&2; exit 1; }
SHOTARGS=
[ -n "${SHOTS:-}" ] && SHOTARGS="--shots $SHOTS"
[ -n "${RENDER_SCALE:-}" ] && SHOTARGS="$SHOTARGS --render-scale $RENDER_SCALE"
# TOUR_ARGS: more options for the tour (--no-shadows, --content DIR ...), to compare.
SHOTARGS="$SHOTARGS ${TOUR_ARGS:-}"
# shellcheck disable=SC2086
$TOUR --scene "$SCENE" --size $SIZE --frames-per-leg "$PER_LEG" $SHOTARGS \
    --frame-times "$TMP/game" --data-dir "$TMP/data" >/dev/null 2>"$TMP/log" || { cat "$TMP/log" >&2; exit 1; }

RENDERER=$(grep -o 'on llvmpipe[^)]*)' "$TMP/log" | head -n1 | sed 's/^on //')
[ -n "$RENDERER" ] || RENDERER=$(grep -o 'OpenGL .*' "$TMP/log" | head -n1)
CORES=$(nproc)
CPU=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')

# figures FILE: "median p95 count cpu" of the frames after the warm-up; each
# line of FILE is a frame's real time and its processor time (ms), cpu is the
# mean processor time a frame.
figures() {
    tail -n +"$((WARMUP + 1))" "$1" | sort -n >"$1.sorted"
    n=$(wc -l <"$1.sorted")
    [ "$n" -gt 0 ] || { echo "no frames were measured" >&2; exit 1; }
    med=$(awk -v n="$n" 'NR == int((n + 1) / 2) { printf "%.2f", $1 }' "$1.sorted")
    p95=$(awk -v n="$n" 'NR == int(n * 0.95 + 0.999) { printf "%.2f", $1 }' "$1.sorted")
    cpu=$(awk '{ c += $2 } END { printf "%.1f", c / NR }' "$1.sorted")
    echo "$med $p95 $n $cpu"
}
set -- $(figures "$TMP/game")
MEDIAN=$1 P95=$2 N=$3 CPU_FRAME=$4
set -- $(figures "$TMP/clear")
CMEDIAN=$1 CP95=$2 CCPU_FRAME=$4
LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
SCALE=$(grep -o 'render scale [0-9.]*' "$TMP/log" | head -n1 | sed 's/render scale //')
RATIO=$(awk -v a="$MEDIAN" -v b="$CMEDIAN" 'BEGIN { printf "%.1f", a / b }')
FPS=$(awk -v m="$MEDIAN" 'BEGIN { printf "%.0f", 1000 / m }')

SECTION="$TMP/section"
cat >"$SECTION" <<END
## Rendering

\`scripts/measure-frame-time.sh\` (release build): "$SCENE" at $SIZE, the view flown along a fixed
route through the rooms (\`tools/render-tour\`: cell, the cell's bed, store, hall, hall seen from the east, exit,
hall seen from the exit), drawn by Mesa's software renderer ($RENDERER) on Xvfb without vsync,
$CORES cores ($CPU). $N frames measured after $WARMUP frames of warm-up; a frame is the engine's
frame, collecting and drawing the scene, presenting, with GL finished; the 3D view drawn at
a render scale of $SCALE. The floor is a clear-and-swap program of the same window size in the
same run. The processor time is that of every thread of the program (llvmpipe's included) over
the measured frames; the load average after the run was $LOAD.

| frame time, ms | median | 95th percentile | processor time a frame |
|---|---|---|---|
| GameScene along the route | $MEDIAN (about $FPS frames per second) | $P95 | $CPU_FRAME |
| clear and swap | $CMEDIAN | $CP95 | $CCPU_FRAME |
| ratio of the medians | $RATIO | | |

END
cat "$SECTION"
grep "render tour" "$TMP/log" >&2 || true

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
