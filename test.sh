#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
# With MOJUE_SANITIZERS=1 (what CI sets) the window-free tests are then built and run again under
# the sanitizers (scripts/test-asan.sh). Their build runs at a lower priority while the main suite
# runs: the window tests wait on timers and event loops more than they use the processors.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup-build.sh
jobs=$(nproc 2>/dev/null || echo 2)

asan=""
if [ "${MOJUE_SANITIZERS:-}" = 1 ]; then
  nice -n 15 bash scripts/test-asan.sh build > build/sanitizer-build.log 2>&1 &
  asan=$!
fi

status=0
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs") || status=$?

if [ -n "$asan" ]; then
  if ! wait "$asan"; then
    tail -n 200 build/sanitizer-build.log
    echo "The sanitizer build failed (build/sanitizer-build.log)."
    exit 1
  fi
  [ "$status" -eq 0 ] || exit "$status"
  bash scripts/test-asan.sh run
fi
exit "$status"
