#!/usr/bin/env bash
# The escape bot over many seeds: does the enemy's randomness (its waits at
# the waypoints, its looks around) ever make the level unwinnable?
#
#   scripts/autoplay-sweep.sh [--at CHECKPOINT] [SEEDS] [BUILD]
#                                           default 20 seeds, build/release
#
# Runs `unhooked --headless --autoplay --seed N` for seeds 1..SEEDS (in
# parallel, at most 4 at once), each from a fresh data folder, or with
# `--at CHECKPOINT` from one holding the checkpoints up to that one (and the
# intro seen), as the game stores them after a restart there. Then prints
# one line per seed (state, game time, checkpoints recorded, catches, where
# it stopped) and the summary: the share of seeds that escape, the median
# game time of an escape and the processor time a run took.
set -euo pipefail
at=""
if [ "${1:-}" = "--at" ]; then
    at=${2:?"--at needs a checkpoint"}
    shift 2
fi
seeds=${1:-20}
build=${2:-build/release}
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/$build/unhooked"
[ -x "$exe" ] || { echo "no $exe: build first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
command -v jq >/dev/null || { echo "jq is needed (apt-get install jq)" >&2; exit 2; }
order=(hookFree coverBody diggedWall getWoodFile screwDriver sawedDoor getShovel screwCage digedFloor
       getKey1 doorOpened pickAxe digedSafe getKey2 boltDroped)
prefs=""
if [ -n "$at" ]; then
    values='"Intro": {"int": 1}'
    found=""
    for key in "${order[@]}"; do
        values="$values, \"$key\": {\"int\": 1}"
        if [ "$key" = "$at" ]; then
            found=1
            break
        fi
    done
    [ -n "$found" ] || { echo "unknown checkpoint $at (one of: ${order[*]})" >&2; exit 2; }
    prefs="{\"version\": 1, \"values\": {$values}}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    local seed=$1
    mkdir -p "$work/data$seed"
    [ -z "$prefs" ] || printf '%s\n' "$prefs" >"$work/data$seed/prefs.json"
    /usr/bin/time -f '%U %S' -o "$work/time$seed" \
        "$exe" --headless --autoplay --seed "$seed" --data-dir "$work/data$seed" --report \
        >"$work/report$seed.json" 2>/dev/null || true
}
export -f run
export exe work prefs
seq 1 "$seeds" | xargs -P "$(( $(nproc) < 4 ? $(nproc) : 4 ))" -I{} bash -c 'run {}'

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
    (if ($t | length) > 0 then ", median escape \($t[($t | length) / 2 | floor] | floor) s of game time" else "" end) +
    ", \([$runs[] | .catches | length] | add) catches"' \
    -r "$work"/report*.json
cat "$work"/time* | awk '{ cpu += $1 + $2; n++ } END { if (n) printf "processor time: %.1f s a run (%.0f s in all)\n", cpu / n, cpu }'
