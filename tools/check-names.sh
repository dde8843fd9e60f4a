#!/usr/bin/env bash
# Fails, naming each place, when a C++ source of the program declares or uses an identifier the
# language reserves: one that starts with an underscore followed by a capital letter. The house
# rule drops the underscore (`OnStateChange`, not `_OnStateChange`). String and character
# literals and comments are not identifiers, so they are left out before the search.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -d '' files < <(find app engine platform game \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
found=0
for file in "${files[@]}"; do
  # Strip // comments, /* */ on one line, and "..." / '...' literals, keeping line numbers.
  hits="$(sed -E -e 's#//.*$##' -e 's#/\*([^*]|\*+[^*/])*\*+/##g' \
    -e 's#"([^"\\]|\\.)*"#""#g' -e "s#'([^'\\\\]|\\\\.)*'#''#g" "$file" |
    grep -nE '(^|[^A-Za-z0-9_])_[A-Z][A-Za-z0-9_]*' || true)"
  if [[ -n $hits ]]; then
    while IFS= read -r hit; do
      name="$(grep -oE '(^|[^A-Za-z0-9_])_[A-Z][A-Za-z0-9_]*' <<<"${hit#*:}" | head -1 | sed -E 's/^[^_]//')"
      echo "reserved identifier (drop the leading underscore): $file:${hit%%:*}: $name" >&2
    done <<<"$hits"
    found=1
  fi
done
((found == 0)) && echo "${#files[@]} files without reserved identifiers"
exit "$found"
