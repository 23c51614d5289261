#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.  The benchmarks are not built here (bench/README says how;
# it also has what this command costs).
set -e
cd "$(dirname "$0")/.."
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DKAL_SANITIZE=ON -DKAL_BENCH=OFF
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
