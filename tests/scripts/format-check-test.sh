#!/usr/bin/env bash
# scripts/format.sh in a repository of its own: --check fails naming exactly the tracked files
# that do not follow .clang-format and changes none; without it, the files are laid out and
# the check then passes. Untracked files are not looked at.
# Usage: tests/scripts/format-check-test.sh <project source folder>
set -euo pipefail
source_dir=${1:?project source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "format-check-test: $*" >&2; exit 1; }

mkdir -p "$work/scripts" "$work/src"
cp "$source_dir/.clang-format" "$work/"
cp "$source_dir/scripts/format.sh" "$work/scripts/"
printf 'int Good() { return 1; }\n' >"$work/src/Good.cpp"
printf '#include "A.h"\n#include "A.h"\nint  Bad( ) {return 2;}\n' >"$work/src/Bad.cpp"
printf 'int   AlsoBad;\n' >"$work/src/Spaced.h"
printf 'int   Untracked;\n' >"$work/src/Untracked.cpp"
git -C "$work" init -q
git -C "$work" add .clang-format scripts src/Good.cpp src/Bad.cpp src/Spaced.h
before=$(cat "$work/src/Bad.cpp")

status=0
output=$("$work/scripts/format.sh" --check 2>&1) || status=$?
[[ $status -eq 1 ]] || fail "--check exited $status on unformatted files: $output"
grep -qx '  src/Bad.cpp' <<<"$output" || fail "--check does not name src/Bad.cpp: $output"
grep -qx '  src/Spaced.h' <<<"$output" || fail "--check does not name src/Spaced.h: $output"
! grep -q 'Good.cpp\|Untracked.cpp' <<<"$output" || fail "--check names a file it must not: $output"
[[ $(cat "$work/src/Bad.cpp") == "$before" ]] || fail "--check changed src/Bad.cpp"

"$work/scripts/format.sh" || fail "formatting failed"
output=$("$work/scripts/format.sh" --check 2>&1) || fail "--check fails after formatting: $output"
[[ $(cat "$work/src/Untracked.cpp") == 'int   Untracked;' ]] || fail "an untracked file was formatted"
echo "format-check-test: passed"
