# Sourced by the scripts that run Windows programs (with `root` set to the checkout): the Wine
# environment of the build's prefix, and a private Xvfb for runs that need a display of their
# own; stop_private_display ends it (the scripts call it on exit). A WINEPREFIX or DISPLAY set in
# the environment is used as it is.
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8

xvfb_pid=""
start_private_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local display=":$((500 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
}
stop_private_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
  fi
}
