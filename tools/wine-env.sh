# Sourced: the project's own Wine prefix inside the build folder, quiet, without Mono or Gecko prompts.
# The prefix has no Z: drive, so nothing that runs in it can reach the Linux root.
# Caller sets zarvex_build (the build folder) first, or ZARVEX_WINEPREFIX.
zarvex_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$zarvex_root/tools/wine-arch.sh"
if [ "$zarvex_run32" != native ]; then
  # Debian's wine wrappers start the 32-bit loader, which this kernel cannot run (or runs only
  # emulated): give them the 64-bit one, which hands 32-bit programs to the 32-bit loader itself.
  zarvex_wine_shims="$zarvex_root/tools/wine64-shims"
  case ":$PATH:" in *":$zarvex_wine_shims:"*) ;; *) export PATH="$zarvex_wine_shims:$PATH" ;; esac
  export WINELOADER=/usr/lib/wine/wine64
fi
# A lane is a prefix of its own inside the build folder (<build>/<lane>/wineprefix), on a display
# of its own when the session gave it one: CTest runs the entries of different lanes side by side,
# and what one plants or shows never meets another's scan or window.
if [ -n "${ZARVEX_LANE:-}" ] && [ -z "${ZARVEX_WINEPREFIX:-}" ]; then
  export WINEPREFIX="${zarvex_build:-$zarvex_root/build}/$ZARVEX_LANE/wineprefix"
  zarvex_lane_display="ZARVEX_DISPLAY_${ZARVEX_LANE}"
  if [ -n "${!zarvex_lane_display:-}" ]; then export DISPLAY="${!zarvex_lane_display}"; fi
else
  export WINEPREFIX="${ZARVEX_WINEPREFIX:-${zarvex_build:-$zarvex_root/build}/wineprefix}"
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no prompts, no menu entries in the Linux home
# A home of Wine's own beside the prefix: Wine's Recycle Bin is HOME's trash, and emptying it must
# never reach the Linux user's.
export HOME="$(dirname "$WINEPREFIX")/wine-home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir -p "$HOME/.local/share/Trash/files" "$HOME/.local/share/Trash/info"

zarvex_prefix_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    # The mark says how 32-bit programs ran at the boot: a prefix booted while they could not run
    # has no 32-bit side, and is booted again (updated) once they can.
    if [ "$(cat "$WINEPREFIX/.zarvex-ready" 2>/dev/null)" != "$zarvex_run32" ]; then
      # Only a prefix that booted is marked ready; a failed boot is retried next time. An existing
      # prefix is set up again: Wine skips one whose timestamp says current, 32-bit side or not.
      local boot=--init
      if [ -f "$WINEPREFIX/system.reg" ]; then
        rm -f "$WINEPREFIX/.update-timestamp"
        boot=--update
      fi
      if wineboot "$boot" >/dev/null 2>&1 && wineserver -w; then
        echo "$zarvex_run32" > "$WINEPREFIX/.zarvex-ready"
      else
        echo "wine-env: wineboot failed for $WINEPREFIX" >&2
        exit 1
      fi
    fi
    rm -f "$WINEPREFIX/dosdevices/z:"
    # Wine links Desktop, Documents... to the Linux home; give the prefix folders of its own.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
    done
    mkdir -p "$WINEPREFIX/drive_c/zarvex/bin"
  ) 9>"$WINEPREFIX.lock"
}

# The lanes that CTest runs beside the build's own prefix (tests/CMakeLists.txt).
zarvex_lanes=(long product32)

# Gives each lane a copy of the build's prefix once that one has booted and its server has ended:
# a boot takes minutes where 32-bit programs run emulated, a copy seconds. A lane that already has
# a prefix keeps it; one whose copy failed boots its own when first used.
zarvex_clone_lanes() {
  local lane target
  [ "$(cat "$WINEPREFIX/.zarvex-ready" 2>/dev/null)" = "$zarvex_run32" ] || return 0
  for lane in "${zarvex_lanes[@]}"; do
    target="$(dirname "$WINEPREFIX")/$lane/wineprefix"
    [ -f "$target/system.reg" ] && continue
    mkdir -p "$target.part" && cp -a "$WINEPREFIX/." "$target.part/" && mv "$target.part" "$target" ||
      rm -rf "$target.part"
  done
}

# Copies the build's programs (and the tests' DLL) into C:\zarvex\bin, where they run.
zarvex_copy_bin() {
  local bindir=$1
  (
    flock 9
    cp -u "$bindir"/*.exe "$WINEPREFIX/drive_c/zarvex/bin/"
    for dll in "$bindir"/*.dll; do
      if [ -e "$dll" ]; then cp -u "$dll" "$WINEPREFIX/drive_c/zarvex/bin/"; fi
    done
  ) 9>"$WINEPREFIX.lock"
}

# A session for a whole run: a display, the prefix, one wineserver kept alive throughout, and
# Wine's services started away from our pipes. Everything it started ends when the caller exits.
zarvex_session_start() {
  # The clean-up is in place before anything that can fail has started.
  # The product32 entries run in a prefix of their own beside the build's (tests/CMakeLists.txt).
  zarvex_lane_root="$(dirname "$WINEPREFIX")"
  zarvex_lane_xvfbs=()
  trap 'wineserver -k 2>/dev/null || true
        for lane in "${zarvex_lanes[@]}"; do WINEPREFIX="$zarvex_lane_root/$lane/wineprefix" wineserver -k 2>/dev/null || true; done
        for pid in ${zarvex_lane_xvfbs[@]+"${zarvex_lane_xvfbs[@]}"} ${zarvex_xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done' EXIT
  source "$zarvex_root/tools/xvfb.sh"
  # A display for each lane: a window that one lane shows never takes the focus from another's.
  local lane main_display=$DISPLAY main_xvfb=${zarvex_xvfb_pid:-}
  for lane in "${zarvex_lanes[@]}"; do
    unset DISPLAY zarvex_xvfb_pid
    if source "$zarvex_root/tools/xvfb.sh"; then
      export "ZARVEX_DISPLAY_$lane=$DISPLAY"
      zarvex_lane_xvfbs+=("$zarvex_xvfb_pid")
    fi
  done
  export DISPLAY=$main_display
  zarvex_xvfb_pid=$main_xvfb
  zarvex_prefix_ready
  # Fails when a server already runs for this prefix; that one then serves the session.
  wineserver -p 2>/dev/null || true
  zarvex_prefix_settings
  # Each lane that has its prefix likewise: a server for the session, and the same settings.
  for lane in "${zarvex_lanes[@]}"; do
    [ -f "$zarvex_lane_root/$lane/wineprefix/system.reg" ] || continue
    (
      export WINEPREFIX="$zarvex_lane_root/$lane/wineprefix" HOME="$zarvex_lane_root/$lane/wine-home"
      lane_display="ZARVEX_DISPLAY_$lane"
      export DISPLAY="${!lane_display:-$DISPLAY}"
      mkdir -p "$HOME/.local/share/Trash/files" "$HOME/.local/share/Trash/info"
      zarvex_prefix_ready
      wineserver -p 2>/dev/null || true
      zarvex_prefix_settings
    )
  done
}

# What every test session sets in a prefix, whatever a killed run left there.
zarvex_prefix_settings() {
  # The screen at 96 DPI, as the window tests expect (Wine reads both the user's and the hardware
  # profile's setting). This also starts Wine's services.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 </dev/null || true
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d 96 /f >/dev/null 2>&1 </dev/null || true
  # No WinInet proxy: a product32 run that was killed in a prefix leaves its loopback proxy set,
  # and every HTTP test after it would ask a proxy that is gone.
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings' /v ProxyEnable \
    /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null || true
}
