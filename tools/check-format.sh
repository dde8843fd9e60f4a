#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the tree is not as the repository's .clang-format
# writes it. `tools/check-format.sh --fix` formats them in place instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -d '' files < <(find app engine platform game tests bench fuzz \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over every file; each place it would change is reported as FILE:LINE:COL: error: ...
if ! report="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u |
    sed 's/^/not formatted (run tools\/check-format.sh --fix): /' >&2
  exit 1
fi
echo "${#files[@]} files formatted"
