#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.  The benchmarks are built too, so that every target of
# the project keeps linking, but not run (bench/README says how to run
# them; it also has what this command costs).
set -e
cd "$(dirname "$0")/.."
CPUS=$(nproc 2>/dev/null || echo 2)
# On machines whose processors share their cores, compilers and tests run on
# every processor at once cost far more processor time for little less wall
# time than on half of them (bench/README); at least two.
JOBS=$((CPUS / 2))
[ "$JOBS" -ge 2 ] || JOBS=2
# Ninja when there is one and the build directory is new (a build directory
# keeps the generator it was made with).
GENERATOR=""
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null 2>&1; then GENERATOR="-G Ninja"; fi
# Line tables are all the sanitizers' reports need (-g1): files and lines of
# every frame, without the types and variables that make the build slower.
cmake -S . -B build $GENERATOR -DCMAKE_BUILD_TYPE=Debug -DKAL_SANITIZE=ON -DKAL_BENCH=ON \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
