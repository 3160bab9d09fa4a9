#!/usr/bin/env bash
# Lists the C++ sources that clang-format would change and fails when there is one.
# .clang-format is written for clang-format 14; other versions break some lines
# differently. CLANG_FORMAT names the program to use.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$format" ] || ! command -v "$format" >/dev/null; then
  echo "check-format.sh: clang-format not found (set CLANG_FORMAT)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench cli containers convert decoders formats fuzz tests -name '*.cpp' -o -name '*.h' | sort)
fi

unformatted=0
for file in "${files[@]}"; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -gt 0 ]; then
  echo "$unformatted of ${#files[@]} files do not match .clang-format; $format -i rewrites them" >&2
  exit 1
fi
