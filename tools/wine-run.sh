#!/usr/bin/env bash
# Test emulator: runs one of the build's programs under Wine from C:\zarvex\bin of the build's prefix.
set -euo pipefail
exe=$(realpath "$1"); shift
zarvex_build=$(dirname "$(dirname "$exe")")
source "$(dirname "$0")/wine-env.sh"
zarvex_prefix_ready
zarvex_copy_bin "$(dirname "$exe")"
cd "$WINEPREFIX/drive_c/zarvex/bin"
# Wine's own background processes inherit our output; give them a file, not the caller's pipe,
# or the caller would wait for them to end. The file is passed on as it grows, so that what a
# program printed reaches the caller's log even when its entry times out.
out=$(mktemp)
follower=
trap '[ -n "$follower" ] && kill "$follower" 2>/dev/null; rm -f "$out"' EXIT
wine "C:\\zarvex\\bin\\$(basename "$exe")" "$@" >"$out" 2>&1 </dev/null &
program=$!
tail -n +1 -s 0.2 -f --pid="$program" "$out" &
follower=$!
set +e
wait "$program"
rc=$?
# tail ends by itself once the program has ended and it has passed on the rest.
wait "$follower"
follower=
set -e
exit $rc
