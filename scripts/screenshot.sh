#!/usr/bin/env bash
# Starts Quavermoor on a virtual display with the CJK font and saves a picture of the main
# window to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
[ -x build/bin/quavermoor ] || bash scripts/build.sh
fc-list | grep -qi "WenQuanYi Micro Hei" || { echo "fonts-wqy-microhei is not installed" >&2; exit 1; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  build/bin/quavermoor & pid=$!
  sleep "${SCREENSHOT_WAIT:-4}"
  import -window root "$0"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' "$out"
echo "saved $out"
