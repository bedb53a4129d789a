#!/usr/bin/env bash
# Sets the machine up if needed, builds Lumovka and runs every test twice:
# once in a normal build and once under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== Build and test (optimised, with debug info)"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${LUMOVKA_SKIP_ASAN:-0}" != 1 ]; then
  echo "== Build and test (AddressSanitizer + UBSan)"
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMOVKA_SANITIZE=ON -DLUMOVKA_BUILD_BENCH=OFF
fi
