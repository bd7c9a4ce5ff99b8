# An X session of a script's own, for the bench scripts: a virtual X server
# (Xvfb, which picks a free display number itself and says which through
# -displayfd, so that sessions started side by side never collide) with a
# window manager (openbox) that has answered a request before anything runs
# on it. The end to end tests start theirs the same way (tests/e2e/virtual_display.cpp).
#
#   . scripts/lib/x-session.sh
#   x_session_start 1920x1080   # exports DISPLAY; sets x_session_server_pid
#   ...                          # xdotool and the programs run on it
#   x_session_stop               # also at the script's end, unless it has an EXIT trap of its own,
#                                # which then calls x_session_stop itself
#
# Every wait is for a state; x_session_guard (seconds) only guards a hang.

x_session_guard=${x_session_guard:-60}
x_session_server_pid=""
x_session_wm_pid=""

# Fails, having said why, when there is no session to be had.
x_session_start() {
  local screen=${1:-1280x1024} number="" fifo
  x_session_stop
  [ -n "$(trap -p EXIT)" ] || trap x_session_stop EXIT
  for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "x-session: $tool is not installed" >&2; return 1; }
  done
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/x-session.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  x_session_server_pid=$!
  # The number comes once the server serves the display; nothing when it failed.
  read -r -t "$x_session_guard" number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "x-session: Xvfb did not start" >&2; x_session_stop; return 1; }
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  x_session_wm_pid=$!
  x_session_wait_for_window_manager ||
    { echo "x-session: openbox did not come up on $DISPLAY" >&2; x_session_stop; return 1; }
}

# openbox announces itself before its event loop runs, and a request sent
# in that gap is lost: it is ready once it has answered one. The request is
# a new number of desktops, sent again until the root window shows it; then
# the number it had is put back.
x_session_wait_for_window_manager() {
  local tries=$((x_session_guard * 20)) desktops="" want
  while [ -z "$desktops" ]; do
    kill -0 "$x_session_wm_pid" 2>/dev/null && [ $((tries -= 1)) -gt 0 ] || return 1
    desktops=$(xdotool get_num_desktops 2>/dev/null) || desktops=""
    [ -n "$desktops" ] || sleep 0.05
  done
  for want in $((desktops + 1)) "$desktops"; do
    until [ "$(xdotool get_num_desktops 2>/dev/null)" = "$want" ]; do
      kill -0 "$x_session_wm_pid" 2>/dev/null && [ $((tries -= 1)) -gt 0 ] || return 1
      xdotool set_num_desktops "$want" 2>/dev/null || true
      sleep 0.05
    done
  done
}

x_session_stop() {
  local pid
  for pid in $x_session_wm_pid $x_session_server_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  x_session_wm_pid="" x_session_server_pid=""
}
