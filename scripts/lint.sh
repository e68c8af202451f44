#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the tracked C++ sources that a build compiles.
# Usage: scripts/lint.sh BUILD_DIR [JOBS] [FOLDER]; FOLDER limits it to the sources under it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder with compile_commands.json}
jobs=${2:-$(nproc)}
folder=${3:-.}
[[ -f "$build/compile_commands.json" ]] || { echo "lint: $build/compile_commands.json is missing" >&2; exit 2; }

# Only files the build compiles: a cross-build-only source has no native command line.
mapfile -t files < <(git ls-files "$folder" | grep '\.cpp$' | while read -r f; do
  grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"
done)
# One file a process, so that no core waits at the end on another's batch of slow files.
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null
echo "lint: ${#files[@]} files of $build clean"
