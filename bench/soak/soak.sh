#!/usr/bin/env bash
# The soak, on demand (not in CTest): four sandbox episodes back to back with
# the progress tracker and the Discord presence running; prints the resident
# memory after each episode and its growth (FIGURE lines).
#
#   bench/soak/soak.sh [BUILD_DIR]     (default: build; needs -DLUMOVKA_BUILD_BENCH=ON)
#
# LUMOVKA_SANDBOX_BIN may name a sandbox from another build (the sanitizer
# build need not make its own).
# With a sanitizer build (-DLUMOVKA_SANITIZE=ON) LeakSanitizer runs at exit
# and its verdict is printed as the last line. LUMOVKA_SOAK_EPISODES changes
# the number of episodes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd) || exit 2

targets=()
[ -x "$build/bench/soak/bench_soak" ] || targets+=(bench_soak)
[ -n "${LUMOVKA_SANDBOX_BIN:-}" ] || [ -x "$build/sandbox/lumovka-sandbox" ] || targets+=(lumovka-sandbox)
if [ ${#targets[@]} -gt 0 ]; then
  echo "soak: building ${targets[*]} in $build" >&2
  nice -n 10 cmake --build "$build" -j2 --target "${targets[@]}" >&2 || exit 2
fi

sanitized=0
grep -q '^LUMOVKA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && sanitized=1
export LUMOVKA_SANDBOX_BIN="${LUMOVKA_SANDBOX_BIN:-$build/sandbox/lumovka-sandbox}" LUMOVKA_BUILD_DIR="$build"
log=$(mktemp "${TMPDIR:-/tmp}/lumovka-soak.XXXXXX")
if [ "$sanitized" = 1 ]; then
  # Leaks are reported at exit; libraries outside the application (the GL
  # driver, fontconfig) keep process-long allocations LSan cannot tell apart.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=23"
  export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
run=("$build/bench/soak/bench_soak")
if [ "$sanitized" = 1 ]; then
  # The software GL driver is loaded and unloaded again by the video output;
  # a driver gone before the leak report leaves its blocks with no name to
  # suppress them by. Loaded from the start, it stays.
  dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
  [ -n "$dri" ] && run=(env "LD_PRELOAD=$dri" "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0" "${run[@]}")
fi
"$source_dir/tests/harness/run-test.sh" --sandbox --xvfb -- "${run[@]}" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$sanitized" = 1 ]; then
  if grep -q "ERROR: LeakSanitizer" "$log"; then
    echo "LSan: LEAKS FOUND ($(grep -c '^Direct leak\|^Indirect leak' "$log") reports; log $log)"
  elif grep -q "ERROR: AddressSanitizer" "$log"; then
    echo "LSan: AddressSanitizer error (log $log)"
  elif [ "$rc" != 0 ]; then
    # A run that ended early tells nothing about leaks.
    echo "LSan: no verdict, the soak failed with exit status $rc (log $log)"
  else
    echo "LSan: clean"
  fi
fi
exit "$rc"
