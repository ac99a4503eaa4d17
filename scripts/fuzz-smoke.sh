#!/usr/bin/env bash
# Builds the probe's libFuzzer target with clang into build-fuzz/ (or
# $FRAMORY_FUZZ_BUILD_DIR), runs every kept crasher through it once, then
# fuzzes for $FRAMORY_FUZZ_SECONDS (default 60) from the generated seed corpus.
# Exits non-zero on any crash, leak, undefined behaviour or timeout; the
# failing input is left in the build's fuzz-artifacts/ folder.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=${FRAMORY_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FRAMORY_FUZZ_SECONDS:-60}

start=$(date +%s)
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} \
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFRAMORY_FUZZ=ON -DFRAMORY_SANITIZE=OFF -DFRAMORY_BUILD_TESTS=OFF -DFRAMORY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ProbeFuzzer
"$root/fuzz/make_seeds.sh" "$build/fuzz-seeds"
built=$(date +%s)

fuzzer=$build/fuzz-bin/ProbeFuzzer
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
# intercept_tls_get_addr=0 for the same reason as in sanitize.sh: the exit
# leak check of this runtime can die on a loaded library's thread-local block.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
options=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1)

# Crashers whose fix has landed: each must now pass. Those still waiting for
# their fix live in regressions/pending and are not run here. A kept crasher
# may legitimately take long (pictures near the reader's size limit), so these
# get a looser per-input time than the fuzzing below.
mapfile -t regressions < <(find "$root/fuzz/regressions" -maxdepth 1 -type f | sort)
if [ ${#regressions[@]} -gt 0 ]; then
    echo "fuzz-smoke: ${#regressions[@]} kept crashers"
    "$fuzzer" "${options[@]}" -timeout=90 "${regressions[@]}"
fi

# New inputs go to a scratch folder, so the seeds stay as generated.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fuzzer" "${options[@]}" -max_total_time="$seconds" "$work" "$build/fuzz-seeds"
done_at=$(date +%s)
echo "fuzz-smoke: build and seeds $((built - start)) s, fuzzing $((done_at - built)) s"
