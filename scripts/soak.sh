#!/bin/sh
# Long runs: GameScene and Sandbox headless for FRAMES frames each (default a
# million) with random input from a seeded script, watching the game's
# resident memory. Fails on a non-zero exit, or when resident memory grows by
# more than 10 percent after the warm-up (the first fifth of the run).
#   scripts/soak.sh                 a million frames of each scene
#   scripts/soak.sh 100000          a shorter run
# Needs a release build (cmake --preset release && cmake --build --preset release).
set -eu
cd "$(dirname "$0")/.."
FRAMES=${1:-1000000}
GAME=build/release/unhooked
OUT=build/soak
mkdir -p "$OUT"
[ -x "$GAME" ] || { echo "soak: $GAME is missing (build the release preset)" >&2; exit 1; }

# A random player: walks, runs, turns, jumps, crouches, uses and drops, in
# bursts of a few frames to a few seconds, until FRAMES have passed.
random_script() { # seed
    awk -v seed="$1" -v frames="$FRAMES" 'BEGIN {
        srand(seed); n = split("W A S D W W LeftShift Space LeftControl E E G Escape", keys, " ");
        t = 0;
        while (t < frames) {
            r = rand();
            if (r < 0.45) { printf "hold %s for %d frames\n", keys[int(rand() * n) + 1], 1 + int(rand() * 240); }
            else if (r < 0.8) { printf "mouse move %d %d\n", int(rand() * 400) - 200, int(rand() * 80) - 40; }
            else { printf "tap %s\n", keys[int(rand() * n) + 1]; }
            w = 1 + int(rand() * 120); printf "wait %d\n", w; t += w;
        }
    }'
}

soak() { # scene, seed
    scene=$1
    random_script "$2" >"$OUT/$scene-input.txt"
    rm -rf "$OUT/$scene-data"
    "$GAME" --headless --scene "$scene" --frames "$FRAMES" --seed "$2" --input "$OUT/$scene-input.txt" \
        --data-dir "$OUT/$scene-data" >"$OUT/$scene.log" 2>&1 &
    pid=$!
    : >"$OUT/$scene-rss.txt"
    while kill -0 "$pid" 2>/dev/null; do
        sed -n "s/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$pid/status" 2>/dev/null >>"$OUT/$scene-rss.txt" || true
        sleep 1
    done
    code=0
    wait "$pid" || code=$?
    samples=$(wc -l <"$OUT/$scene-rss.txt")
    # After the warm-up: the first sample past the first fifth is the base.
    verdict=$(awk -v skip="$((samples / 5 + 1))" 'NR > skip && $1 > 0 {
            if (!base) base = $1; if ($1 > peak) peak = $1 }
        END { if (!base) { print "too short to judge"; exit }
              printf "%d kB after warm-up, %d kB at most, growth %.1f %%\n", base, peak, (peak - base) * 100 / base;
              if (peak > base * 1.1) exit 1 }' "$OUT/$scene-rss.txt") && grown=0 || grown=1
    echo "soak $scene: $FRAMES frames, exit $code, $samples samples of resident memory: $verdict"
    if [ "$code" -ne 0 ]; then
        tail -n 20 "$OUT/$scene.log" >&2
        return 1
    fi
    return "$grown"
}

failed=0
soak GameScene 11 || failed=1
soak Sandbox 12 || failed=1
if [ "$failed" -ne 0 ]; then
    echo "soak: failed" >&2
    exit 1
fi
echo "soak: both scenes ran flat"
