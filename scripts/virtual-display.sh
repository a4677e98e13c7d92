# Sourced by the scripts that show a window on a virtual display.
# start_virtual_display: starts Xvfb on the first free display number from
# 99 on, exports DISPLAY, and sets `xvfb` to the server's process id (the
# caller stops it).
start_virtual_display() {
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -noreset >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$display"
  # Clients started before the server listens fail with "Can't open display".
  local tries=0
  while [ ! -e "/tmp/.X11-unix/X$display" ] && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}
