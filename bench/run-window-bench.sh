#!/usr/bin/env bash
# Start to first painted window: the launcher (game already installed, local channel on
# loopback) against the least program of the same toolkit showing the same picture.
#   bench/run-window-bench.sh [native|win32]      ROUNDS=9 by default
# win32 runs the Windows code under Wine the way the Windows tests run on this machine
# (scripts/windows-tests-mode.sh, KVR_WINDOWS_TESTS forces a mode): the i686 product of
# build/win32 under 32-bit Wine, or, where 32-bit programs cannot run, the same code built
# for x86_64 in build/win64 under 64-bit Wine. Needs the targets kvr_velmora and
# minimal_window built in that folder (build/native for native) and window_watch in
# build/native. Runs in a private network namespace when it can (the local channel's
# ports are fixed) and on a virtual display of its own. A run that does not show its
# painted window within 30 s ends the bench with the reason.
set -eEuo pipefail
trap 'echo "run-window-bench: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
target=${1:-native}
rounds=${ROUNDS:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KVR_BENCH_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  exec env KVR_BENCH_NETNS=1 unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
native=$root/build/native
fixtures=$root/tests/fixtures
watch=$native/bench/window/window_watch
picture=$root/resources/art/background155.png
case "$target" in
  native) build=$native preset=native mode=native ;;
  win32)
    arch=$(bash "$root/scripts/windows-tests-mode.sh" arch)
    mode=$(bash "$root/scripts/windows-tests-mode.sh" describe)
    mode="the Windows code as ${mode#Windows tests: }"
    if [ "$arch" = i686 ]; then preset=win32; else preset=win64; fi
    build=$root/build/$preset
    exe=.exe ;;
  *) echo "usage: $0 [native|win32]" >&2; exit 2 ;;
esac
for program in "$watch" "$build/app/kvr_velmora${exe:-}" "$build/bench/window/minimal_window${exe:-}"; do
  if [ ! -x "$program" ]; then
    echo "run-window-bench: $program is missing: build kvr_velmora and minimal_window with the $preset preset" \
      "and window_watch with the native one" >&2
    exit 1
  fi
done
echo "run-window-bench: $mode ($build)"

state=$(mktemp -d /tmp/kvr-window-bench.XXXXXX)
cleanup() {
  python3 "$fixtures/background.py" stop package_host "$state" >/dev/null 2>&1 || true
  python3 "$fixtures/background.py" stop collector "$state" >/dev/null 2>&1 || true
  [ "$target" = native ] || "$root/cmake/wine.sh" "$arch" cleanup "$state/wineprefix" 2>/dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT

mkdir -p "$state/home" "$state/game"
echo "installed game" > "$state/game/kvr.exe"
game=$state/game
[ "$target" = native ] || game="Z:$state/game"
# Signed as the channel signs it, with the key pair the build under test trusts; the
# package it pins is never fetched (the game is there).
printf '{"path": "%s", "gamePath": "http://127.0.0.1:18480/package/velmora/kvr.7z", "packageName": "kvr.7z", "packageSize": 0, "packageSha256": "%s"}\n' \
  "$game" "$(sha256sum </dev/null | cut -d ' ' -f 1)" > "$state/PCDownloadCfg.json"
python3 "$fixtures/background.py" start package_host "$state" python3 "$fixtures/package_host.py" \
  --port 18480 --config "$state/PCDownloadCfg.json" --sign-key "$build/channel-key/channel.key" >/dev/null
python3 "$fixtures/background.py" start collector "$state" python3 "$fixtures/collector.py" \
  --port 18443 --ca-dir "$build/local-ca" --record "$state/events.txt" >/dev/null

if [ "$target" = native ]; then
  display=:$((100 + RANDOM % 400))
  Xvfb "$display" -screen 0 1600x1000x24 -noreset >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  sleep 1
  launcher=("$build/app/kvr_velmora")
  minimal=("$build/bench/window/minimal_window" "$picture")
else
  # The prefix brings its own display and a server that stays between runs. A program
  # kept open (minimized, in the screen's corner) keeps Wine's desktop and services up
  # between runs, as a Windows session has them before a player starts anything.
  wine=("$root/cmake/wine.sh" "$arch" run "$state/wineprefix")
  "$root/cmake/wine.sh" "$arch" setup "$state/wineprefix"
  DISPLAY=$(cat "$state/wineprefix.display")
  export DISPLAY
  setsid "${wine[@]}" start.exe /min notepad.exe >/dev/null 2>&1 &
  for _ in $(seq 300); do
    ! xwininfo -name "Untitled - Notepad" >/dev/null 2>&1 || break
    sleep 0.1
  done
  if ! xwininfo -name "Untitled - Notepad" >/dev/null 2>&1; then
    echo "run-window-bench: Notepad, kept open under Wine between runs, did not show within 30 s" >&2
    exit 1
  fi
  launcher=("${wine[@]}" "$build/app/kvr_velmora.exe")
  minimal=("${wine[@]}" "$build/bench/window/minimal_window.exe" "Z:$picture")
fi

# The launcher's own word on a failed start: the end of its newest log.
launcher_log() {
  local log
  log=$(find "$state" -path '*/logs/*' -type f -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d ' ' -f 2-)
  [ -n "$log" ] || return 0
  echo "  the end of its log ($log):"
  tail -n 5 "$log" | tr -d '\r' | sed 's/^/    /'
}

measure() {  # NAME TITLE COMMAND... -> "ms rss_kib"
  local name=$1 title=$2
  shift 2
  if ! HOME=$state/home "$watch" "$title" 300 440 30000 "$@"; then
    echo "run-window-bench: the $name did not show its painted window ($mode)" >&2
    [ "$name" != launcher ] || launcher_log >&2
    exit 1
  fi
}

measure launcher Kavran "${launcher[@]}" >/dev/null  # warm-up: install folder, caches
measure minimal Minimal "${minimal[@]}" >/dev/null
: > "$state/launcher.txt"
: > "$state/minimal.txt"
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 0 ]; then
    measure minimal Minimal "${minimal[@]}" >> "$state/minimal.txt"
    measure launcher Kavran "${launcher[@]}" >> "$state/launcher.txt"
  else
    measure launcher Kavran "${launcher[@]}" >> "$state/launcher.txt"
    measure minimal Minimal "${minimal[@]}" >> "$state/minimal.txt"
  fi
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
range() { sort -n | awk 'NR == 1 {low = $1} {high = $1} END {print low "-" high}'; }
ours=$(cut -d' ' -f1 "$state/launcher.txt" | median)
peer=$(cut -d' ' -f1 "$state/minimal.txt" | median)
rss=$(cut -d' ' -f2 "$state/launcher.txt" | median)
peer_rss=$(cut -d' ' -f2 "$state/minimal.txt" | median)
echo "$mode, $rounds rounds, start to first painted window (median, min-max):"
echo "  launcher ${ours} ms, $(cut -d' ' -f1 "$state/launcher.txt" | range) (resident ${rss} KiB with the window up)"
echo "  minimal  ${peer} ms, $(cut -d' ' -f1 "$state/minimal.txt" | range) (resident ${peer_rss} KiB)"
awk -v a="$ours" -v b="$peer" 'BEGIN {printf "  ratio launcher/minimal %.2f\n", a / b}'
echo "  load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
