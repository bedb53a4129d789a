#!/usr/bin/env bash
# The watch history's kill test, 200 rounds (CTest runs 8): a writer process
# saving progress and watched marks as fast as it can is killed with SIGKILL
# at a random moment each round; after every kill the database must pass the
# integrity check and hold every change the writer reported committed.
#
#   bench/history-kills/run.sh [ROUNDS] [BUILD_DIR]
set -u
cd "$(dirname "$0")/../.."
rounds=${1:-200}
build=${2:-build}
nice -n 10 cmake --build "$build" -j2 --target tst_watched_crash history_crash_writer >/dev/null || exit 1
start=$(date +%s)
out=$(LUMOVKA_KILL_ROUNDS=$rounds QTEST_FUNCTION_TIMEOUT=7200000 QT_QPA_PLATFORM=offscreen nice -n 19 "$build/tests/history/tst_watched_crash" 2>&1)
rc=$?
took=$(($(date +%s) - start))
echo "$out" | grep -E "killed [0-9]+ times|^FAIL|^PASS|^Totals"
verdict=$([ $rc = 0 ] && echo ok || echo ABOVE)
printf 'FIGURE\twatch history kills survived with zero lost records (%d s)\t%d\tkills\t-\t-\t%d\t%s\n' \
  "$took" "$([ $rc = 0 ] && echo "$rounds" || echo 0)" "$rounds" "$verdict"
exit $rc
