#!/bin/sh
# Every C++ source of the tree is as clang-format (with the tree's .clang-format) writes it.
# Prints each file that is not, with clang-format's first complaints, and fails then.
set -u
root=$1
status=0
for file in $(find "$root/src" "$root/tests" "$root/bench" "$root/server/src" "$root/server/tests" "$root/tools" \
                   -name '*.cpp' -o -name '*.h' | sort); do
    if ! out=$(clang-format --style=file --dry-run --Werror "$file" 2>&1); then
        echo "not formatted: ${file#"$root"/}"
        echo "$out" | head -n 6
        status=1
    fi
done
exit $status
