#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Zarvex and its tests, and runs every test under Wine.
# Where the kernel cannot run 32-bit processes, Wine runs 64-bit programs only: the 32-bit
# product is still built and checked, and the tests run against a 64-bit build of the same sources.
#   tools/test.sh [--32-bit] [ctest arguments]
# --32-bit: run the main suite on the 32-bit build even where 32-bit programs run only emulated
# (some 50 s at each start): the app entry then runs a filtered set, without app_long.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --32-bit ]; then
  export zarvex_tests32=1
  shift
fi
zarvex_started=$SECONDS
if [ "$(id -u)" -eq 0 ]; then tools/setup.sh; else sudo tools/setup.sh; fi
zarvex_setup_s=$((SECONDS - zarvex_started))
source tools/wine-arch.sh
if [ "${zarvex_tests32:-}" = 1 ] && [ "$zarvex_wine_arch" != i686 ]; then
  echo "$(basename "$0"): --32-bit: this machine runs no 32-bit programs, natively or emulated (see tools/setup.sh)" >&2
  exit 2
fi
if [ "$zarvex_wine_arch" = i686 ]; then zarvex_build=$PWD/build; else zarvex_build=$PWD/build-x64; fi
# The prefix boots on the session's display while the build runs: its 32-bit side takes minutes
# where it runs emulated. The session below waits for it (and boots it again had this boot failed).
source tools/xvfb.sh
( source tools/wine-env.sh && zarvex_prefix_ready && zarvex_clone_lanes ) >/dev/null 2>&1 &
zarvex_boot=$!
trap 'wait "$zarvex_boot" 2>/dev/null; [ -n "${zarvex_xvfb_pid:-}" ] && kill "$zarvex_xvfb_pid" 2>/dev/null || true' EXIT
# The 32-bit build knows how its programs run: emulated, its app entry runs a filtered set.
cmake --preset mingw -DZARVEX_RUN32="$zarvex_run32" >/dev/null
if [ "$zarvex_wine_arch" = i686 ]; then
  if [ "$zarvex_run32" = emulated ]; then
    echo "test: testing the 32-bit build, its programs emulated; app runs a filtered set"
  fi
  # With the 64-bit program of the release zip, which the imports64 and stored_texts64 entries check.
  cmake --build --preset mingw --target all zarvex64
  preset=mingw
else
  if [ "$zarvex_run32" = emulated ]; then
    echo "test: this kernel runs 32-bit processes only under emulation; testing a 64-bit build, and the 32-bit product in product32"
  else
    echo "test: this kernel runs no 32-bit processes; testing a 64-bit build beside the 32-bit product"
  fi
  cmake --build --preset mingw --target Zarvex
  cmake --preset mingw-x64 >/dev/null
  cmake --build --preset mingw-x64
  preset=mingw-x64
fi
zarvex_build_s=$((SECONDS - zarvex_started - zarvex_setup_s))
wait "$zarvex_boot" || true
source tools/wine-env.sh
zarvex_session_start
set +e
ctest --preset "$preset" "$@"
zarvex_rc=$?
set -e
# Where the time went, for whoever makes the next change faster.
zarvex_tests_s=$((SECONDS - zarvex_started - zarvex_setup_s - zarvex_build_s))
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
echo "test: set-up $(minutes $zarvex_setup_s), build $(minutes $zarvex_build_s)," \
     "tests $(minutes $zarvex_tests_s) (with the wait for the prefix and the session's start);" \
     "in all $(minutes $((SECONDS - zarvex_started)))"
exit $zarvex_rc
