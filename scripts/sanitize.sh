#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer into build-asan/ (or $FRAMORY_ASAN_BUILD_DIR) and runs the
# whole test suite there. Any sanitizer report fails the test that caused it.
# Extra arguments go to ctest (e.g. -R video).
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=${FRAMORY_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${FRAMORY_JOBS:-2}

start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFRAMORY_SANITIZE=ON -DFRAMORY_FUZZ=OFF -DFRAMORY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)

# halt_on_error and exitcode make every finding a failed test; the
# suppressions hold only leaks inside system libraries we do not build.
# intercept_tls_get_addr=0: this runtime (GCC 12's, as clang 14's) takes a
# thread-local block of a loaded library that happens to start 16 bytes into
# a page for the block layout of glibc before 2.25, reads a made-up range
# from the allocator's chunk header in front of it, and the exit leak check
# then dies on it ("Tracer caught signal 11"). Without the interception the
# blocks are still scanned: the leak check counts every block the loader
# allocates as reachable.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=23:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Thread-local storage is scanned (the default): Qt's pool threads may still
# be ending when a test program exits, and their thread records are then the
# only holders of what they own.
export LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=24${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 1200 "$@" || status=$?
done_at=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((done_at - built)) s"
exit $status
