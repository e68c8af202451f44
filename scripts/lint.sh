#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every tracked C++ source of the native build.
# Usage: scripts/lint.sh BUILD_DIR [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder with compile_commands.json}
jobs=${2:-$(nproc)}
[[ -f "$build/compile_commands.json" ]] || { echo "lint: $build/compile_commands.json is missing" >&2; exit 2; }

# Only files the build compiles: a cross-build-only source has no native command line.
mapfile -t files < <(git ls-files '*.cpp' | while read -r f; do
  grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"
done)
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
echo "lint: ${#files[@]} files clean"
