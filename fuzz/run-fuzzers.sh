#!/bin/sh
# Runs every fuzz target of a build folder's manifest for SECONDS each on JOBS workers. New
# inputs and findings go to a scratch folder in the build folder; the repository's corpus is
# only read, and grows by hand.
# Usage: fuzz/run-fuzzers.sh <build folder> <seconds> <jobs>
set -eu
. "$(dirname "$0")/fuzz-env.sh"
build=$1 seconds=$2 jobs=$3
status=0
while read -r name binary corpus max_len; do
  scratch="$build/fuzz-scratch/$name"
  mkdir -p "$scratch/corpus" "$scratch/artifacts" "$scratch/logs"
  echo "fuzz $name: $seconds s on $jobs worker(s); findings in $scratch/artifacts"
  # The workers' logs land in the working folder.
  rm -f "$scratch"/logs/fuzz-*.log
  touch "$scratch/started"
  (cd "$scratch/logs" && "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -max_len="$max_len" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" "$corpus") || status=1
  "$(dirname "$0")/summary.sh" "$name" "$seconds" "$jobs" "$scratch/artifacts" "$scratch/started" "$scratch"/logs/fuzz-*.log
done <"$build/fuzz-targets.txt"
exit $status
