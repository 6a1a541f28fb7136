#!/usr/bin/env bash
# How quillbox-card fares when a script runs it once per file: a shell loop converting each of a
# few hundred cards to .mem in its own process, timed against a loop copying the same files with
# cp; and converting them all in one batch (one process) against one cp of them all. Everything
# is read from and written to a folder in memory, so the disk plays no part and what is left is
# starting processes and doing the work. Runs alternate; the medians are compared. Cards are
# converted with --force, so that an incomplete one is converted as it stands, as cp copies it.
#
#   bench/convert-loop.sh [-n CARDS] [-r RUNS] [-c QUILLBOX_CARD] [-f FIXTURES_DIR]
#
# Defaults: 500 cards, 9 runs each, the release build's tool, the real card files beside the
# repository. The cards are made from those files (each one copied under many names) in a fresh
# folder under /dev/shm that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

cards=500
runs=9
cli=build/release/tools/cli/quillbox-card
fixtures=../shared/fixtures/cards
while getopts "n:r:c:f:h" opt; do
    case $opt in
    n) cards=$OPTARG ;;
    r) runs=$OPTARG ;;
    c) cli=$OPTARG ;;
    f) fixtures=$OPTARG ;;
    *) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

[ -x "$cli" ] || { echo "no quillbox-card at $cli (build the release preset first)" >&2; exit 2; }
cli=$(realpath "$cli")
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || { echo "$shm is not a writable folder" >&2; exit 2; }

sources=()
for f in "$fixtures"/*.mcd "$fixtures"/*.mcr "$fixtures"/*.gme; do
    [ -f "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || { echo "no card files in $fixtures" >&2; exit 2; }

work=$(mktemp -d "$shm/quillbox-convert-loop.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
for ((i = 0; i < cards; i++)); do
    f=${sources[i % ${#sources[@]}]}
    # The extension stays, so that each card is read in its own format.
    cp "$f" "$(printf '%s/src/card%04d.%s' "$work" "$i" "${f##*.}")"
done
chmod u+w "$work"/src/* # the real card files are read-only; their copies need not be
files=("$work"/src/*)

now() { echo "${EPOCHREALTIME/./}"; } # microseconds

copy_loop() {
    local f
    for f in "${files[@]}"; do
        cp "$f" "$1/${f##*/}"
    done
}

convert_loop() {
    local f
    for f in "${files[@]}"; do
        "$cli" convert --to mem --force "$f" "$1/${f##*/}.mem" >/dev/null 2>&1
    done
}

copy_all() { cp "${files[@]}" "$1"; }

convert_all() { "$cli" convert --to mem --force "${files[@]}" "$1" >/dev/null 2>&1; }

# One timed loop into an empty folder; prints its time in microseconds.
timed() {
    local out=$work/out start end
    rm -rf "$out"
    mkdir "$out"
    start=$(now)
    "$1" "$out"
    end=$(now)
    echo $((end - start))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# One untimed round of each, so that both programs and their libraries are in the page cache.
timed copy_loop >/dev/null
timed convert_loop >/dev/null
[ "$(ls "$work/out" | wc -l)" -eq "$cards" ] || { echo "quillbox-card did not convert every card" >&2; exit 1; }

timed convert_all >/dev/null
[ "$(ls "$work/out" | wc -l)" -eq "$cards" ] || { echo "the batch did not convert every card" >&2; exit 1; }

cp_times=()
convert_times=()
cp_all_times=()
batch_times=()
for ((r = 0; r < runs; r++)); do
    cp_times+=("$(timed copy_loop)")
    convert_times+=("$(timed convert_loop)")
    cp_all_times+=("$(timed copy_all)")
    batch_times+=("$(timed convert_all)")
done
cp_us=$(median "${cp_times[@]}")
convert_us=$(median "${convert_times[@]}")
cp_all_us=$(median "${cp_all_times[@]}")
batch_us=$(median "${batch_times[@]}")

awk -v cli="$cli" -v cards="$cards" -v kinds="${#sources[@]}" -v runs="$runs" \
    -v cp="$cp_us" -v cv="$convert_us" -v cpall="$cp_all_us" -v batch="$batch_us" 'BEGIN {
    printf "quillbox-card: %s\n", cli
    printf "cards: %d, made from %d real card files; %d runs of each loop, medians\n", cards, kinds, runs
    printf "cp loop:       %8.1f ms  (%4.0f us per file)\n", cp / 1000, cp / cards
    printf "convert loop:  %8.1f ms  (%4.0f us per file)\n", cv / 1000, cv / cards
    printf "convert / cp:  %8.2f x   (goal: at most 1.00 x)\n", cv / cp
    printf "one cp of all: %8.1f ms\n", cpall / 1000
    printf "one batch:     %8.1f ms\n", batch / 1000
    printf "batch / cp:    %8.2f x\n", batch / cpall
}'
