#!/usr/bin/env bash
# The shipped program and the studio's libraries hold no test double: no symbol of theirs names a
# class of tests/support/doubles (one class per header, named as its file). The tour, which does
# link the doubles, shows that the search finds them.
#   check-no-test-doubles.sh DOUBLES_DIR TOUR SHIPPED...
set -euo pipefail
doubles="$1" tour="$2"
shift 2
classes="$(find "$doubles" -name '*.h' -printf '%f\n' | sed 's/\.h$//' | sort | paste -sd '|')"
[ -n "$classes" ] || { echo "no test doubles found in $doubles"; exit 1; }
pattern="\\b($classes)::|(vtable|typeinfo|typeinfo name|VTT) for ($classes)\\b"
nm -C "$tour" | grep -E "$pattern" >/dev/null || { echo "the search finds no test double in $tour"; exit 1; }
status=0
for file in "$@"; do
  found="$(nm -C "$file" 2>/dev/null | grep -E "$pattern" | sed 's/^[0-9a-f ]*//' | sort -u | head -5 || true)"
  if [ -n "$found" ]; then
    echo "$(basename "$file") holds test doubles:"
    echo "$found"
    status=1
  fi
done
exit $status
