#!/bin/sh
# Prints one line for a fuzz run from the logs its workers wrote with -print_final_stats=1: the
# executions of all workers, their rate per worker, and the findings, the artifacts newer than
# the run's start marker.
# Usage: fuzz/summary.sh <name> <seconds> <workers> <artifacts folder> <start marker> <log...>
set -eu
name=$1 seconds=$2 workers=$3 artifacts=$4 marker=$5
shift 5
executions=$(cat "$@" 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
findings=$(find "$artifacts" -type f -newer "$marker" | wc -l)
rate=$((executions / (seconds * workers)))
echo "fuzz $name: $executions executions in $seconds s on $workers worker(s) ($rate a second a worker), $findings finding(s)"
