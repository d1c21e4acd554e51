#!/usr/bin/env bash
# Remakes docs/window.png, the front page's picture: the main window after a scan that found and
# removed two products, planted in a prefix of its own (or ZARVEX_WINEPREFIX's), taken by the
# screenshot tool.
#   tools/make-screenshot.sh [build folder, default build]   (needs Zarvex and zarvex-screenshot built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$(realpath -m "${1:-build}")/bin
export ZARVEX_WINEPREFIX=${ZARVEX_WINEPREFIX:-$(dirname "$bin")/wineprefix-screenshot}
source tools/xvfb.sh
source tools/wine-env.sh
cleanup() { wineserver -k 2>/dev/null || true; [ -n "${zarvex_xvfb_pid:-}" ] && kill "$zarvex_xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
zarvex_prefix_ready
app="$WINEPREFIX/drive_c/Zarvex"
mkdir -p "$app"
cp "$bin/Zarvex.exe" "$bin/zarvex-screenshot.exe" "$app/"
cp assets/ReadMe.txt assets/Version.ini "$app/"
# Two products' folders in Program Files, which is what their detection looks for.
for product in "Ultra Antivirus 2009" "MS Antivirus"; do
  mkdir -p "$WINEPREFIX/drive_c/Program Files/$product"
  echo planted >"$WINEPREFIX/drive_c/Program Files/$product/readme.txt"
done
cd "$app"
wine 'C:\Zarvex\Zarvex.exe' /noupdate >/dev/null 2>&1 </dev/null &
rm -f "$app/window.png"
# Output to a file: Wine's background processes would hold a pipe open.
if ! wine 'C:\Zarvex\zarvex-screenshot.exe' Zarvex 'C:\Zarvex\window.png' 300 scan >"$app/shot.log" 2>&1 </dev/null; then
  tr -d '\r' <"$app/shot.log" >&2
  exit 1
fi
cp "$app/window.png" "$root/docs/window.png"
echo "screenshot: $root/docs/window.png"
