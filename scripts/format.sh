#!/usr/bin/env bash
# Applies .clang-format to every C++ file the repository tracks. With --check it changes nothing
# and fails, naming each file that does not follow .clang-format.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
((${#files[@]} > 0)) || exit 0

if [[ ${1:-} != --check ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 clang-format -i
  exit 0
fi
# One file per call: clang-format's verdict is per file, and its findings would name lines, not files.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' format | sort)
if ((${#unformatted[@]} > 0)); then
  echo "format: ${#unformatted[@]} file(s) do not follow .clang-format (make format applies it):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
