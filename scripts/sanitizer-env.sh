# Sourced by scripts/fuzz.sh and scripts/sanitize.sh. They share one build, build-asan/: clang
# with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, so the program
# library is compiled once for both the fuzzers and the test suite.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Reports of other libraries' own faults are suppressed by name in these committed files.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$here/ubsan.supp:print_stacktrace=1:halt_on_error=1:report_error_type=1"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

sanitizer_configure() {
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # A folder left by another configuration is made anew; one that still builds the benchmarks
    # only drops them.
    if [ -d build-asan ] && ! grep -qs '^QM_FUZZ:BOOL=ON' build-asan/CMakeCache.txt; then
        rm -rf build-asan
    fi
    if [ -f build-asan/build.ninja ] && ! grep -qs '^QM_BENCH:BOOL=OFF' build-asan/CMakeCache.txt; then
        cmake -B build-asan -DQM_BENCH=OFF > /dev/null
    fi
    if [ ! -f build-asan/build.ninja ]; then
        CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQM_FUZZ=ON -DQM_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
            -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    fi
}
