#!/usr/bin/env bash
# Starts Quavermoor on a virtual display with the CJK font and saves a picture of the main
# window to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
[ -x build/bin/quavermoor ] || bash scripts/build.sh
# grep reads the whole list: with pipefail, an early exit of grep -q fails the pipe.
fc-list | grep -i "WenQuanYi Micro Hei" >/dev/null || { echo "fonts-wqy-microhei is not installed" >&2; exit 1; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  build/bin/quavermoor & pid=$!
  sleep "${SCREENSHOT_WAIT:-4}"
  # The main window alone (without a window manager it keeps its design size).
  id=$(xwininfo -root -tree | awk "/\"Quavermoor\"/ {print \$1; exit}")
  import -window "${id:-root}" "$0"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' "$out"
echo "saved $out"
