#!/bin/sh
# The bounded run of one fuzz target that `make test` makes: SECONDS of fuzzing from the corpus,
# new inputs going to the scratch folder. Its log stays in the scratch folder, and its summary
# line, which `make test` prints, in summary.txt beside it.
# Usage: fuzz/bounded-run.sh <name> <binary> <seconds> <max_len> <scratch folder> <corpus>
set -eu
. "$(dirname "$0")/fuzz-env.sh"
name=$1 binary=$2 seconds=$3 max_len=$4 scratch=$5 corpus=$6
here=$(dirname "$0")
mkdir -p "$scratch/corpus" "$scratch/artifacts"
log=$scratch/bounded-run.log
touch "$scratch/started"
status=0
"$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -max_len="$max_len" \
  -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" "$corpus" >"$log" 2>&1 || status=$?
"$here/summary.sh" "$name" "$seconds" 1 "$scratch/artifacts" "$scratch/started" "$log" | tee "$scratch/summary.txt"
if [ "$status" -ne 0 ]; then
  tail -n 200 "$log"
  exit "$status"
fi
