#!/usr/bin/env bash
# galeplot's map screen in real terminals, screenshot against the model pixel by pixel. A private
# X server (Xvfb, on a display it picks itself) runs xterm as a VT340 and kitty, each running the
# built galeplot in a folder of its own; the storm's fields are typed as real X key presses, and
# once the screen stands still the screenshot is compared with expected_map's screen memory,
# scaled to the terminal's cells (compare_map). Row 25 must show the model's text in the right
# cells (that places the text area); rows 1-24 must match pixel for pixel.
#
#   screenshot_test.sh EXPECTED_MAP COMPARE_MAP BIN_DIR OUT_DIR
#
# OUT_DIR keeps the last run's screenshots (xterm.png, kitty.png), difference pictures and the
# expected picture. Where Xvfb or a terminal cannot start it says why and exits 77 (skipped),
# except in CI (CI=true), where that is a failure. A single differing pixel fails it.
set -euo pipefail

expected_map=$1
compare=$2
bin=$3
out=$4
# A storm name, a first position, and one new position: a symbol placed, then moved.
fields=(DEMO -55 13 -59 14.5)

fail() {
  echo "screenshot_e2e FAILED: $*"
  exit 1
}
unavailable=()
unavailable() {
  echo "screenshot_e2e: cannot run: $*"
  unavailable+=("$*")
}

# The terminals started here are the suite's terminals, not a multiplexer the test may run in.
unset TMUX TMUX_PANE STY WT_SESSION

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.pbm
tmp=$(mktemp -d)
started=()
stop() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap stop EXIT

# The model's screen after the same fields, from the scripted device.
expected=$out/expected.pbm
(cd "$bin" && "$expected_map" "$expected" "${fields[@]}") || fail "expected_map could not draw the map screen"

# The harness's own check, on screenshots a pixel-exact terminal would give: an exact one matches,
# one with a single pixel flipped differs by exactly that pixel, and a text area one pixel off is
# not taken for the right one.
"$compare" --synthesize "$expected" 9 19 3 3 "$tmp/exact.png" || fail "cannot make a synthetic screenshot"
"$compare" --synthesize "$expected" 9 19 3 3 "$tmp/flipped.png" 400 300 || fail "cannot make a synthetic screenshot"
"$compare" "$tmp/exact.png" "$expected" 9 19 3 3 "$tmp/d.png" >"$tmp/exact.out" ||
  fail "an exact synthetic screenshot does not match: $(cat "$tmp/exact.out")"
grep -q "rows 1-24: 0 differing pixels of 720 x 456" "$tmp/exact.out" || fail "$(cat "$tmp/exact.out")"
status=0
"$compare" "$tmp/flipped.png" "$expected" 9 19 3 3 "$tmp/d.png" >"$tmp/flipped.out" || status=$?
[ "$status" -eq 1 ] && grep -q "rows 1-24: 1 differing pixels of 720 x 456" "$tmp/flipped.out" ||
  fail "one flipped pixel is not found as one: $(cat "$tmp/flipped.out")"
status=0
"$compare" "$tmp/exact.png" "$expected" 9 19 4 3 "$tmp/d.png" >"$tmp/shifted.out" || status=$?
[ "$status" -eq 3 ] || fail "a text area one pixel off was taken: $(cat "$tmp/shifted.out")"
echo "harness: synthetic screenshots give 0 and 1 differing pixels, a shifted text area is refused"

finish() {
  if [ ${#unavailable[@]} -gt 0 ]; then
    [ "${CI:-}" = true ] && fail "in CI every terminal must run: ${unavailable[*]}"
    echo "screenshot_e2e skipped: ${unavailable[*]}"
    exit 77
  fi
  [ "$differing" = yes ] && fail "pixels differ (pictures in $out)"
  echo "screenshot_e2e passed"
  exit 0
}
differing=no

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null ||
    unavailable "$tool is missing (scripts/install-deps installs xvfb, xdotool and imagemagick)"
done
[ ${#unavailable[@]} -eq 0 ] || finish

# Xvfb picks a free display and writes its number to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
started+=($!)
# Generous waits: on a loaded machine a terminal with software rendering starts slowly.
for _ in $(seq 300); do
  grep -q '^[0-9]' "$tmp/display" 2>/dev/null && break
  kill -0 "${started[0]}" 2>/dev/null || break
  sleep 0.1
done
grep -q '^[0-9]' "$tmp/display" 2>/dev/null || {
  unavailable "Xvfb did not start: $(tail -n 3 "$tmp/xvfb.log")"
  finish
}
export DISPLAY=:$(head -n 1 "$tmp/display")
echo "X server on $DISPLAY"

# A digest of the screen, to see when it stands still.
screen_digest() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum; }
# Waits until three captures 0.3 s apart are the same; fails after 30 s.
wait_still() {
  local previous= now= same=0
  for _ in $(seq 100); do
    now=$(screen_digest)
    if [ "$now" = "$previous" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return 0
    else
      same=0
    fi
    previous=$now
    sleep 0.3
  done
  return 1
}

# shoot NAME BORDER COLUMNS-PER-WIDTH ROWS-PER-HEIGHT INSET COMMAND...: starts the terminal
# running COMMAND, titled shots-NAME; its cells are measured from its window (inner size less
# 2 x INSET, over COLUMNS x ROWS); the text area starts BORDER + INSET into the screenshot.
shoot() {
  local name=$1 border=$2 columns=$3 rows=$4 inset=$5
  shift 5
  local folder=$tmp/$name
  mkdir -p "$folder/home"
  local window= pid=
  # A terminal that ends or shows no window at its start is given one more try: on a loaded
  # machine a software-rendered terminal sometimes fails to come up the first time.
  for _attempt in 1 2; do
    (cd "$folder" && exec env HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" \
      XDG_CACHE_HOME="$folder/home/.cache" WEATHER_DISPLAY_MODE=C WEATHER_PAUSE_STEP_US=0 \
      "$@" >>"$folder/terminal.log" 2>&1) &
    pid=$!
    started+=("$pid")
    for _ in $(seq 600); do
      window=$(xdotool search --onlyvisible --name "^shots-$name\$" 2>/dev/null | head -n 1) || true
      [ -n "$window" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$window" ] && break
    kill "$pid" 2>/dev/null || true
    echo "$name: no window at the first try: $(tail -n 3 "$folder/terminal.log")"
  done
  if [ -z "$window" ]; then
    unavailable "$name did not open a window: $(tail -n 3 "$folder/terminal.log")"
    return 0
  fi
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local cw=$(((WIDTH - 2 * inset) / columns)) ch=$(((HEIGHT - 2 * inset) / rows))
  local offset=$((border + inset))
  echo "$name: window $WIDTH x $HEIGHT at $X,$Y; cells $cw x $ch; text area at $offset,$offset"

  # With no window manager, keys go to the window under the pointer.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  # The suite is up once its first prompt stands on row 25; what is typed before would be
  # echoed by the terminal's line discipline.
  local row25="$((80 * cw))x$ch+$((X + offset))+$((Y + offset + 24 * ch))" ink=0
  for _ in $(seq 100); do
    import -window root "$folder/root.png"
    ink=$(convert "$folder/root.png" -crop "$row25" -colorspace gray -format '%[fx:maxima>0.5]' info:)
    [ "$ink" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || fail "$name ended early: $(tail -n 5 "$folder/terminal.log")"
    sleep 0.3
  done
  [ "$ink" = 1 ] || fail "$name: no prompt on row 25 within 30 s"
  wait_still || fail "$name: the screen never stood still"
  local field
  for field in "${fields[@]}"; do
    xdotool type --delay 30 -- "$field"
    xdotool key Return
    wait_still || fail "$name: the screen never stood still after typing $field"
  done
  kill -0 "$pid" 2>/dev/null || fail "$name ended early: $(tail -n 5 "$folder/terminal.log")"
  import -window root "$folder/root.png"
  convert "$folder/root.png" -crop "$((WIDTH + 2 * border))x$((HEIGHT + 2 * border))+$X+$Y" \
    +repage "$out/$name.png"
  local status=0
  "$compare" "$out/$name.png" "$expected" "$cw" "$ch" "$offset" "$offset" \
    "$out/$name-difference.png" >"$folder/compare.out" 2>&1 || status=$?
  sed "s/^/$name: /" "$folder/compare.out"
  case $status in
    0) ;;
    1) differing=yes ;;
    3) fail "$name: the screenshot's row 25 is not the model's (is the suite on the map screen?)" ;;
    *) fail "$name: compare_map could not compare" ;;
  esac
  kill "$pid" 2>/dev/null || true
}

if command -v xterm >/dev/null; then
  shoot xterm 1 80 25 2 xterm -T shots-xterm -bw 1 -b 2 -geometry 80x25 -ti vt340 \
    -xrm 'XTerm*decGraphicsID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
    -fa 'DejaVu Sans Mono' -fs 11 -e "$bin/galeplot"
else
  unavailable "xterm is missing (scripts/install-deps installs it)"
fi
if command -v kitty >/dev/null; then
  # 26 rows, as the pixel views were measured in kitty; a steady cursor, or the screen would
  # not stand still until kitty stops the blinking.
  shoot kitty 0 80 26 0 env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE --title shots-kitty \
    -o initial_window_width=80c -o initial_window_height=26c -o cursor_blink_interval=0 \
    "$bin/galeplot"
else
  unavailable "kitty is missing (scripts/install-deps installs it)"
fi
finish
