#!/bin/sh
# Builds the fuzz targets (clang's libFuzzer with the address and undefined-
# behaviour sanitizers, the "fuzz" preset) and runs every target at once for
# SECONDS each (default 60), each from a seed corpus made of the game's own
# content. Fails when a target crashes, leaks or hits undefined behaviour;
# the input that did it is kept in build/fuzz/crashes/.
#   scripts/fuzz.sh            a minute each
#   scripts/fuzz.sh 600        ten minutes each
#   scripts/fuzz.sh 3          a smoke run: the targets still build and run
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

OUT=build/fuzz/runs
rm -rf "$OUT" && mkdir -p "$OUT" build/fuzz/crashes

# Seeds: the content the game ships (the animation target's first byte picks
# a clip, even, or a controller, odd).
seed() { # target, files...
    dir=build/fuzz/corpus/$1
    shift
    mkdir -p "$dir"
    for f in "$@"; do
        cp "$f" "$dir/seed-$(basename "$(dirname "$f")")-$(basename "$f")"
    done
}
seed scene content/scenes/*.json
seed template $(find content/templates -name '*.json')
seed soundset content/audio/sounds.json
seed inputscript content/input/*.txt tests/fuzz/seeds/input/*.txt
seed preferencefile tests/fuzz/seeds/prefs/*.json
mkdir -p build/fuzz/corpus/animation
for f in content/anim/clips/*.json; do
    { printf 0; cat "$f"; } >"build/fuzz/corpus/animation/seed-clip-$(basename "$f")"
done
for f in content/anim/controllers/*.json; do
    { printf 1; cat "$f"; } >"build/fuzz/corpus/animation/seed-controller-$(basename "$f")"
done

TARGETS="scene template animation soundset inputscript preferencefile"
for t in $TARGETS; do
    # Leaks are checked at exit only: the shared engine lives for the whole run.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/tests/fuzz/fuzz_$t" "build/fuzz/corpus/$t" \
        -max_total_time="$SECONDS_EACH" -max_len=131072 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$t-" >"$OUT/$t.log" 2>&1 &
    echo $! >"$OUT/$t.pid"
done

failed=""
for t in $TARGETS; do
    if ! wait "$(cat "$OUT/$t.pid")"; then
        failed="$failed $t"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$OUT/$t.log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$OUT/$t.log" | tail -n 1)
    echo "fuzz $t: ${SECONDS_EACH}s, ${runs:-?} inputs, $cov, corpus $(ls "build/fuzz/corpus/$t" | wc -l) files"
done
if [ -n "$failed" ]; then
    for t in $failed; do
        echo "== fuzz $t failed ($OUT/$t.log):" >&2
        grep -A 30 -m 1 'ERROR\|runtime error\|deadly signal' "$OUT/$t.log" >&2 || tail -n 30 "$OUT/$t.log" >&2
    done
    exit 1
fi
echo "fuzz: no target crashed"
