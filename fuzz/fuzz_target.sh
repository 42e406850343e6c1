#!/bin/sh
# Runs one fuzz target of a build for VELTRA_FUZZ_SECONDS seconds (20 unless set), from its
# seeds and what earlier runs kept in corpus/. A crash, a sanitizer report or a broken check
# ends the fuzzer with a non-zero status and leaves the input in findings/<target>/.
#   fuzz_target.sh FUZZER FUZZ_BUILD_FOLDER TARGET
set -eu
fuzzer=$1
folder=$2
target=$3
mkdir -p "$folder/corpus/$target" "$folder/findings/$target"
exec "$fuzzer" -max_total_time="${VELTRA_FUZZ_SECONDS:-20}" -print_final_stats=1 \
  -artifact_prefix="$folder/findings/$target/" "$folder/corpus/$target" "$folder/seeds/$target"
