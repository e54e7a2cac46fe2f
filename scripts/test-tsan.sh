#!/usr/bin/env bash
# Builds the window-free tests under ThreadSanitizer (build-tsan/) and runs the engine and store
# tests, the ones with readings on threads of their own. Not part of CI (a third build). Run after
# ./test.sh, which installs the packages. Qt itself is not built with ThreadSanitizer, so what
# happens inside Qt's own libraries is suppressed (scripts/tsan.supp); every report left is one
# with the program's or the tests' own code in it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j"$jobs" --target window_free_tests
cd build-tsan
QT_QPA_PLATFORM=offscreen \
TSAN_OPTIONS="halt_on_error=1 report_signal_unsafe=0 suppressions=$PWD/../scripts/tsan.supp" \
  ctest -j"$jobs" -R '^(engine|store)\.' --output-on-failure
