#!/usr/bin/env bash
# The escape bot over many seeds: does the enemy's randomness (its waits at
# the waypoints, its looks around) ever make the level unwinnable?
#
#   scripts/autoplay-sweep.sh [SEEDS] [BUILD]     default 20 seeds, build/release
#
# Runs `unhooked --headless --autoplay --seed N` from a fresh data folder for
# seeds 1..SEEDS (in parallel, one per core), then prints one line per seed
# (state, game time, checkpoints, catches, where it stopped) and the summary:
# the share of seeds that escape and the median game time of an escape.
set -euo pipefail
seeds=${1:-20}
build=${2:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/$build/unhooked"
[ -x "$exe" ] || { echo "no $exe: build first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
command -v jq >/dev/null || { echo "jq is needed (apt-get install jq)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    local seed=$1
    mkdir -p "$work/data$seed"
    "$exe" --headless --autoplay --seed "$seed" --data-dir "$work/data$seed" --report \
        >"$work/report$seed.json" 2>/dev/null || true
}
export -f run
export exe work
seq 1 "$seeds" | xargs -P "$(nproc)" -I{} bash -c 'run {}'

printf '%-5s %-8s %9s %12s %8s  %s\n' seed state gameTime checkpoints catches "stopped at"
for seed in $(seq 1 "$seeds"); do
    jq -r --arg seed "$seed" '.autoplay as $a |
        [$seed, $a.state, ($a.gameTime | floor | tostring) + " s",
         ([$a.checkpoints[] | select(.gameTime > 0)] | length | tostring),
         ($a.catches | length | tostring),
         (if $a.state == "stuck" then "step \($a.stuck.step): \($a.stuck.reason)" else ($a.reason // "") end)]
        | @tsv' "$work/report$seed.json" |
        awk -F'\t' '{ printf "%-5s %-8s %9s %12s %8s  %s\n", $1, $2, $3, $4, $5, $6 }'
done
jq -s '[.[] | .autoplay] as $runs |
    ([$runs[] | select(.state == "escaped") | .gameTime] | sort) as $t |
    "escaped: \($t | length) of \($runs | length) seeds (\(($t | length) * 100 / ($runs | length) | floor) %)" +
    (if ($t | length) > 0 then ", median escape \($t[($t | length) / 2 | floor] | floor) s of game time" else "" end)' \
    -r "$work"/report*.json
