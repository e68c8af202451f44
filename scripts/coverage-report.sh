#!/usr/bin/env bash
# Prints the plug-in's line and branch coverage from the gcov data of a coverage build, leaving
# out the edges the compiler adds for exceptions, and how many such edges were left out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: coverage-report.sh BUILD_DIR}
source_filter='src/PelundPlugin\.cpp'

branch_total() {
  gcovr --root . --filter "$source_filter" --object-directory "$build" --json-summary-pretty "$@" "$build" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["branch_total"])'
}

gcovr --root . --filter "$source_filter" --object-directory "$build" --exclude-throw-branches \
  --txt --branches "$build"
gcovr --root . --filter "$source_filter" --object-directory "$build" --exclude-throw-branches \
  --print-summary --txt /dev/null "$build"
all=$(branch_total)
kept=$(branch_total --exclude-throw-branches)
echo "exception edges excluded: $((all - kept)) of $all branches"
echo "lines whose branches a comment in the source excludes: $(grep -c 'GCOVR_EXCL' src/PelundPlugin.cpp || true)"
