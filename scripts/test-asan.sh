#!/usr/bin/env bash
# Builds the tests that open no window under AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug, build-asan/) and runs them. Run after ./test.sh, which installs the packages.
#   scripts/test-asan.sh         build, then run
#   scripts/test-asan.sh build   build only
#   scripts/test-asan.sh run     run what was built
#
# Only the window-free areas run here (core, digest, engine, store, csv): they cover the
# engine, the SQL layer, the INI and CSV readers and the digests, where memory faults would
# hide, and they keep the whole CI run well under its 20 minutes. The whole suite under the
# sanitizers: cmake --preset asan && cmake --build --preset asan && ctest --preset asan.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-all}
# The same areas as MOJUE_WINDOW_FREE_AREAS in tests/CMakeLists.txt (its target window_free_tests).
areas=(core digest engine store csv)
pattern="^($(IFS='|'; echo "${areas[*]}"))\\."

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$what" = all ] || [ "$what" = build ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMOJUE_SANITIZE=ON
  cmake --build build-asan -j"$jobs" --target window_free_tests
fi
if [ "$what" = all ] || [ "$what" = run ]; then
  cd build-asan
  # Leak reports come from the system libraries (fontconfig, Qt's plugin cache) at exit: off.
  QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest -j"$jobs" -R "$pattern" --output-on-failure
fi
