#!/usr/bin/env bash
# run_consumer.sh SOURCE_DIR WORK_DIR EMULATOR CXX LAUNCHER BUILD_TYPE: copies the consumer
# project and the README's sample out of the source tree into WORK_DIR, configures and builds it
# there against the driver's sources, and sells on the emulator with what it built.
set -euo pipefail
source_dir=$1 work=$2 emulator_bin=$3 cxx=$4 launcher=$5 build_type=$6
here=$(dirname "$0")
mkdir -p "$work/project"
cp "$here/project/CMakeLists.txt" "$source_dir/examples/first_sale.cpp" "$work/project/"
cmake -S "$work/project" -B "$work/build" -G Ninja -DORVANTA_SOURCE_DIR="$source_dir" \
  -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target first-sale -j "${JOBS:-3}" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }
# Not a test target of the project was configured: the subdirectory builds the libraries only.
if [ -e "$work/build/orvanta/tests" ]; then echo "the driver's tests were configured in the consumer"; exit 1; fi
exec bash "$here/../readme/run_sample.sh" "$emulator_bin" "$work/build/first-sale"
