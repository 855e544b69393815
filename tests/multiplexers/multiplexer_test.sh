#!/usr/bin/env bash
# galeplot's map behind real multiplexers, each in a private server of its own: tmux (its pane's
# title) and screen run inside tmux (its status line, which shows the window's hardstatus). The
# suite must send them no APC string, which tmux takes for the pane's title and screen for the
# hardstatus: the title and the status line are the same before and after the map, the map is
# drawn in braille (they answer the device attributes themselves), and no reply shows as text.
#
#   multiplexer_test.sh BIN_DIR
#
# Where tmux or screen is missing it says so and exits 77 (skipped), except in CI (CI=true),
# where that is a failure.
set -euo pipefail

bin=$(cd "$1" && pwd)
# A storm name and a first position: the map is shown after the last one.
fields=(DEMO -55 13)

fail() {
  echo "multiplexer_e2e FAILED: $*"
  exit 1
}
missing=()
for tool in tmux screen; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "${CI:-}" = true ] && fail "in CI every multiplexer must run; missing: ${missing[*]}"
  echo "multiplexer_e2e skipped: missing ${missing[*]} (scripts/install-deps installs them)"
  exit 77
fi

# Braille needs a UTF-8 locale, in the suite and in tmux's reading of the pane; the test's own
# tmux or screen session, if it runs in one, is not the one under test.
export LC_ALL=C.UTF-8
unset TMUX TMUX_PANE STY WT_SESSION
tmp=$(mktemp -d)
# A private server with no configuration but one setting: a pane that ends stays, to be read.
echo "set-option -g remain-on-exit on" >"$tmp/tmux.conf"
tmux_() { tmux -S "$tmp/tmux.socket" -f "$tmp/tmux.conf" "$@"; }
# screen's server outlives the tmux pane its client ran in: it is told to quit first.
stop() {
  SCREENDIR="$tmp/screens" screen -S weather-test -X quit >/dev/null 2>&1 || true
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap stop EXIT
mkdir -p "$tmp/home" "$tmp/screens"
chmod 700 "$tmp/screens"
suite=(env HOME="$tmp/home" XDG_STATE_HOME="$tmp/home/state" WEATHER_DISPLAY_MODE=C
  WEATHER_PAUSE_STEP_US=0 "$bin/galeplot")

pane() { tmux_ capture-pane -p -t "$1"; }
# Waits until session $1's pane shows the fixed string $2; fails after 30 s.
wait_for() {
  for _ in $(seq 300); do
    pane "$1" >"$tmp/pane" 2>/dev/null && grep -qF -- "$2" "$tmp/pane" && return 0
    sleep 0.1
  done
  fail "$1: no \"$2\" within 30 s; the pane shows:
$(cat "$tmp/pane")"
}
# Types the storm's fields into session $1, each once its prompt shows, and waits for the map.
show_map() {
  local prompt
  local prompts=("Name of hurricane" "current longitude" "current latitude")
  for i in "${!fields[@]}"; do
    prompt=${prompts[$i]}
    wait_for "$1" "$prompt"
    tmux_ send-keys -t "$1" -l -- "${fields[$i]}"
    tmux_ send-keys -t "$1" Enter
  done
  wait_for "$1" "new longitude"
}
# The 25 rows of session $1's pane show the map in braille and no reply as text.
check_map() {
  pane "$1" | head -n 25 >"$tmp/pane"
  grep -qP '[\x{2801}-\x{28FF}]' "$tmp/pane" || fail "$1: the map is not braille:
$(cat "$tmp/pane")"
  if grep -qE 'Gi=31|1;2c|tmux 3|\?2;|2026' "$tmp/pane"; then
    fail "$1: a question or a reply shows on the screen:
$(cat "$tmp/pane")"
  fi
}

# tmux: the pane's title.
tmux_ new-session -d -s tmux -x 80 -y 25 -c "$tmp/home" "${suite[@]}"
tmux_ select-pane -t tmux -T "title before the map"
show_map tmux
check_map tmux
title=$(tmux_ display-message -p -t tmux '#{pane_title}')
echo "tmux $(tmux -V | cut -d' ' -f2): pane title before the map \"title before the map\", after \"$title\""
[ "$title" = "title before the map" ] || fail "tmux: the pane's title became \"$title\""

# screen, in a tmux pane one row taller for its status line, which shows the hardstatus in [].
printf 'startup_message off\nhardstatus alwayslastline "[%%h]"\n' >"$tmp/screenrc"
tmux_ new-session -d -s screen -x 80 -y 26 -c "$tmp/home" \
  env SCREENDIR="$tmp/screens" screen -c "$tmp/screenrc" -S weather-test "${suite[@]}"
wait_for screen "Name of hurricane"
before=$(pane screen | sed -n 26p)
show_map screen
check_map screen
after=$(pane screen | sed -n 26p)
echo "screen $(screen -v | cut -d' ' -f3): status line before the map \"$before\", after \"$after\""
[ "$(printf '%s' "$before" | tr -d ' ')" = "[]" ] || fail "screen: no empty hardstatus to start with"
[ "$after" = "$before" ] || fail "screen: the hardstatus became \"$after\""
echo "multiplexer_e2e passed"
