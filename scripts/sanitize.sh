#!/usr/bin/env bash
# Builds the whole program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-asan/, shared with scripts/fuzz.sh) and runs the whole test suite once (fuzz replays included). Any report fails
# the run: UBSan stops at its first report, ASan at its first error, LSan reports leaks at exit.
# Reports that come from inside other libraries are suppressed by name in scripts/*.supp.
# Usage: scripts/sanitize.sh [ctest arguments...]     (QM_JOBS sets the parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QM_JOBS:-$(nproc)}
bash scripts/deps.sh
source scripts/sanitizer-env.sh
sanitizer_configure
start=$(date +%s)
cmake --build build-asan -j"$jobs"
built=$(date +%s)
echo "sanitize: build took $((built - start)) s"
status=0
(cd build-asan && ctest --output-on-failure -j"$jobs" "$@") || status=$?
echo "sanitize: tests took $(($(date +%s) - built)) s"
exit $status
