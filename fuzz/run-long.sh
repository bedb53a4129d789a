#!/usr/bin/env bash
# Long coverage-guided runs of every libFuzzer target, on demand (not part of
# CTest):
#
#   fuzz/run-long.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Builds build-fuzz/ with clang (clang-16 when present: it compiles the whole
# tree with AddressSanitizer + UndefinedBehaviorSanitizer and libFuzzer;
# Debian's clang 14 cannot compile our coroutines with AddressSanitizer, so
# with it the targets run without sanitizers) and runs each target for
# SECONDS_PER_TARGET (default 600) under `nice -n 19`.
#
# Inputs libFuzzer finds interesting go to build-fuzz/work/<target>/, not into
# the repository. An input that crashes, leaks, times out or runs out of
# memory is kept in fuzz/corpus/<folder>/found-<kind>-<sha1>, where the seeded
# CTest replay picks it up as a regression case, and the run goes on for the
# rest of its time. One summary line per target, and one FIGURE line each for
# executions and findings.
set -u
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_guide fuzz_m3u fuzz_stream_names fuzz_provider_pages)

declare -A corpus=([fuzz_guide]=guide [fuzz_m3u]=m3u [fuzz_stream_names]=names [fuzz_provider_pages]=pages)
# Longest input per target, as in the seeded CTest runs: without it libFuzzer
# takes the largest seed (a real guide of several MiB) and runs a few
# inputs a second.
declare -A maxlen=([fuzz_guide]=65536 [fuzz_m3u]=65536 [fuzz_stream_names]=4096 [fuzz_provider_pages]=65536)
declare -A realworld=([fuzz_guide]=xmltv [fuzz_m3u]=m3u [fuzz_stream_names]=names [fuzz_provider_pages]=webshare/api_responses)

build=${LUMOVKA_FUZZ_BUILD:-$root/build-fuzz}
if command -v clang++-16 >/dev/null; then
  cc=clang-16 cxx=clang++-16 sanitize=ON sanitizers="address,undefined"
else
  cc=clang cxx=clang++ sanitize=OFF sanitizers="none (clang 14 cannot build the coroutines with ASan)"
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMOVKA_FUZZ_ENGINE=libfuzzer -DBUILD_TESTING=OFF -DLUMOVKA_BUILD_BENCH=OFF -DLUMOVKA_SANITIZE=$sanitize \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link >/dev/null || exit 1
fi
nice -n 19 cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null || { echo "build failed" >&2; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*=false"
echo "sanitizers: $sanitizers; $seconds s per target"
for target in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/${corpus[$target]}
  work=$build/work/$target
  mkdir -p "$work"
  extra=()
  [ -e "$root/../shared/fixtures/realworld/${realworld[$target]}" ] && extra+=("$root/../shared/fixtures/realworld/${realworld[$target]}")
  log=$build/work/$target.log
  : >"$log"
  executions=0 findings=0
  start=$(date +%s)
  while :; do
    left=$((start + seconds - $(date +%s)))
    [ "$left" -gt 5 ] || break
    # -timeout: one input may take at most 10 s; -rss_limit_mb: the process
    # stays under 2 GiB whatever the input.
    nice -n 19 "$build/fuzz/$target" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 -max_len="${maxlen[$target]}" \
      -print_final_stats=1 -artifact_prefix="$work/artifact-" "$work" "$seeds" "${extra[@]}" >>"$log" 2>&1
    runs=$(grep -a 'stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
    executions=$((executions + ${runs:-0}))
    # Keep every finding beside the seeds, named by kind and content.
    found=0
    for artifact in "$work"/artifact-*; do
      [ -e "$artifact" ] || continue
      name=$(basename "$artifact")
      kind=${name#artifact-}; kind=${kind%%-*}
      # A slow unit is only slow on a loaded machine (-timeout catches real
      # hangs): named, not kept.
      if [ "$kind" = slow ]; then
        echo "$target: slow unit $(sha1sum "$artifact" | cut -c1-16), not kept" >>"$build/work/findings.txt"
        rm -f "$artifact"
        continue
      fi
      dest=$seeds/found-$kind-$(sha1sum "$artifact" | cut -c1-16)
      mv "$artifact" "$dest"
      echo "$target: $kind kept as ${dest#$root/}" | tee -a "$build/work/findings.txt"
      findings=$((findings + 1)) found=1
    done
    # A run that stopped early without a finding is a broken set-up.
    [ "$found" = 1 ] || break
    echo "--- restart after finding ---" >>"$log"
    # The per-run counter restarts; only the last run's units are summed again.
    sed -i 's/stat::number_of_executed_units/stat::counted_units/' "$log"
  done
  took=$(($(date +%s) - start))
  printf '%s: %d s, %d executions, %d findings\n' "$target" "$took" "$executions" "$findings"
  printf 'FIGURE\t%s executions in %d s\t%d\truns\t-\t-\t-\tn/a\n' "$target" "$took" "$executions"
  printf 'FIGURE\t%s findings\t%d\tcrashes\t-\t-\t0\t%s\n' "$target" "$findings" "$([ $findings = 0 ] && echo ok || echo ABOVE)"
done
