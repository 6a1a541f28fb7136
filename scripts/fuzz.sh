#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for SECONDS (default 30)
# over a copy of the committed corpus in fuzz/corpus/, so that a run never adds files to the
# repository. Fails when a target crashes or one of its checks fails; the input that did it is
# kept in build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: load save single_save (default all three)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(load save single_save)

scripts/setup.sh --fuzz
jobs=${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Optimised but with assertions on: a fuzzer should stop at a broken invariant, not run past it.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DQUILLBOX_BUILD_FUZZ=ON -DQUILLBOX_BUILD_GUI=OFF -DQUILLBOX_BUILD_TESTS=OFF \
      -DQUILLBOX_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target "${targets[@]/#/quillbox_fuzz_}"

work=$(mktemp -d)
# The targets' scratch files, in memory where there is /dev/shm: every save waits for the disk.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$scratch"' EXIT
export QUILLBOX_FUZZ_TMP=$scratch
findings=build/fuzz/findings
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
    cp -r "fuzz/corpus/$t" "$work/corpus-$t"
    log="$work/$t.log"
    echo "== quillbox_fuzz_$t: $seconds s over $(ls "fuzz/corpus/$t" | wc -l) seeds"
    # Two cards and a header fit in 300000 bytes; 20 s on one input is a hang.
    # A fixed seed (FUZZ_SEED, 1 unless set) makes a run repeat the same inputs: a slower
    # machine runs fewer of them, never others, so CI passes or fails for a reason one can
    # replay. Set FUZZ_SEED=0 for a fresh random seed when hunting.
    if build/fuzz/fuzz/"quillbox_fuzz_$t" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" \
        -max_len=300000 \
        -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/$t-" \
        "$work/corpus-$t" >"$log" 2>&1; then
        :
    else
        status=1
        echo "quillbox_fuzz_$t failed; the input is in $findings/:" >&2
        grep -E -A3 '\*\*\* check failed|ERROR: (AddressSanitizer|UndefinedBehavior|libFuzzer)' \
            "$log" | head -40 >&2 || tail -40 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "   executions: ${runs:-?} (${speed:-?}/s), corpus now $(ls "$work/corpus-$t" | wc -l) inputs"
done
exit $status
