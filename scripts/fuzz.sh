#!/usr/bin/env bash
# Builds the fuzz targets with clang for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/, then fuzzes each for a while over a copy of its corpus (without the inputs of
# fuzz/known-failures.txt). Fails on any crash, sanitizer report, time-out or memory overrun;
# the input that caused it is left in build-asan/fuzz/runs/<target>/.
# Usage: scripts/fuzz.sh [seconds per target]   (default 30; QM_JOBS sets the parallel runs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
jobs=${QM_JOBS:-$(nproc)}
bash scripts/deps.sh
source scripts/sanitizer-env.sh
sanitizer_configure
start=$(date +%s)
cmake --build build-asan --target fuzz_all -j"$jobs"
echo "fuzz: build took $(($(date +%s) - start)) s"

# TagLib allocates much for some damaged headers: shorter allocation stacks and a smaller
# quarantine keep ASan's cost of each allocation, and the memory it holds back, near the real one.
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=4:quarantine_size_mb=64"
runs=$root/build-asan/fuzz/runs
rm -rf "$runs"
mkdir -p "$runs"
# The targets' scratch files live in memory; one folder for the whole run, removed at its end
# also when libFuzzer ends a target on a time-out, which leaves its own folder behind.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )/qm-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# fuzz_one TARGET: one libFuzzer run; its log and any crash input stay in runs/TARGET/.
fuzz_one() {
    local target=$1 dir=$runs/$1
    mkdir -p "$dir/corpus" "$scratch/$target"
    cp "$root/fuzz/corpus/$target/"* "$dir/corpus/"
    grep -o "^$target/[^ ]*" "$root/fuzz/known-failures.txt" | sed "s|^$target/||" | grep -v '^generated:' \
        | while read -r name; do rm -f "$dir/corpus/$name"; done || true
    # A slow input (found-slow-*) is replayed by the test suite; as a seed it would use up the
    # fuzzing time on its own mutations.
    rm -f "$dir/corpus/"found-slow-*
    # -timeout: a damaged WMA header whose attribute count sends TagLib through many parses takes about 1 s,
    # and over 10 s under ASan; a real hang still shows.
    if TMPDIR=$scratch/$target "$root/build-asan/fuzz/fuzz_$target" "$dir/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
           -timeout=25 -artifact_prefix="$dir/" -print_final_stats=1 > "$dir/log" 2>&1; then
        echo "fuzz: $target ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$') runs)"
    else
        echo "fuzz: $target FAILED; log and input in $dir"
        grep -m1 -A25 -E '^==[0-9]+==ERROR|runtime error|fuzz check failed|ALARM|out-of-memory|deadly signal' "$dir/log" || tail -30 "$dir/log"
        return 1
    fi
}
export -f fuzz_one
export root runs seconds scratch

start=$(date +%s)
status=0
xargs -P "$jobs" -I{} bash -c 'fuzz_one {}' < build-asan/fuzz/targets.txt || status=1
echo "fuzz: fuzzing took $(($(date +%s) - start)) s"
exit $status
