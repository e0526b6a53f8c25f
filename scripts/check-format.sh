#!/bin/sh
# Checks that the C++ sources keep the repository's .clang-format, with the
# clang-format that scripts/install-deps.sh installs (clang-format-14: another
# version formats some constructs differently).
#   scripts/check-format.sh          every tracked source, except those listed
#                                    in scripts/format-pending.txt
#   scripts/check-format.sh FILE...  only these files
# The listed files were written before the check and are left out until
# someone formats them (clang-format-14 -i FILE) and takes them off the list;
# a new file is checked from the start.
set -eu
cd "$(dirname "$0")/.."
FORMAT=clang-format-14
PENDING=scripts/format-pending.txt
if ! command -v "$FORMAT" >/dev/null 2>&1; then
    echo "check-format: $FORMAT not found; scripts/install-deps.sh installs it" >&2
    exit 1
fi
if [ "$#" -gt 0 ]; then
    files="$*"
else
    files=$(git ls-files '*.cpp' '*.h' | grep -vxF -f "$PENDING" || true)
fi
# shellcheck disable=SC2086
if ! $FORMAT --dry-run -Werror $files; then
    echo "check-format: format the files above with $FORMAT -i" >&2
    exit 1
fi
# A listed file that is formatted by now can come off the list.
done_now=""
for f in $(cat "$PENDING"); do
    if [ -f "$f" ] && $FORMAT --dry-run -Werror "$f" >/dev/null 2>&1; then
        done_now="$done_now $f"
    fi
done
if [ -n "$done_now" ]; then
    echo "check-format: formatted now, take off $PENDING:$done_now"
fi
echo "check-format: sources formatted"
