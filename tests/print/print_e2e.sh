#!/usr/bin/env bash
# Printing end to end through a real print scheduler: a private cupsd of this test's own (its
# configuration, spool and unix socket in a temporary folder; the system's scheduler is never
# touched), a queue whose backend writes each job to a file, and the real `weather` binary
# printing the wind-chill chart from a pseudo-terminal. Then the faults: lp missing from PATH,
# a queue that does not exist; and WEATHER_PRINTER. Every time the paper copy must be whole.
#
#   print_e2e.sh PRINT_SESSION BIN_DIR EXPECTED_PAPER
#
# Where no scheduler can be started it says why and exits 77 (skipped), except in CI (CI=true),
# where that is a failure.
set -euo pipefail

session=$1
bin=$2
expected=$3
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "print_e2e FAILED: $*"
  exit 1
}
unavailable() {
  [ "${CI:-}" = true ] && fail "no print scheduler: $*"
  echo "print_e2e skipped: no print scheduler: $*"
  exit 77
}

cupsd=/usr/sbin/cupsd
[ -x "$cupsd" ] || unavailable "$cupsd is missing (scripts/install-deps installs cups-daemon)"
for tool in lp lpstat lpadmin; do
  command -v "$tool" >/dev/null || unavailable "$tool is missing (scripts/install-deps installs cups-client)"
done
[ -f "$expected" ] || fail "no expected paper copy at $expected"

tmp=$(mktemp -d)
tmp=$(cd "$tmp" && pwd -P)
cupsd_pid=
stop() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap stop EXIT

# Backends run as the scheduler's user (lp): it must reach the paper folder and write there.
chmod 755 "$tmp"
mkdir -p "$tmp"/{root,spool/tmp,cache,state,log,bin/backend,paper,run,home,empty-path}
chmod 777 "$tmp/paper"
# The scheduler's programs are the system's, with our backend beside the system's backends.
for entry in /usr/lib/cups/*; do
  [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$tmp/bin/"
done
for entry in /usr/lib/cups/backend/*; do ln -s "$entry" "$tmp/bin/backend/"; done
install -m 755 "$here/weatherpaper" "$tmp/bin/backend/weatherpaper"

cat >"$tmp/cups-files.conf" <<EOF
ServerRoot $tmp/root
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ServerBin $tmp/bin
DataDir /usr/share/cups
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
Printcap $tmp/run/printcap
FileDevice No
SystemGroup root $(id -gn)
EOF
# Job files are kept, so the moment a job reaches the spool can be seen.
cat >"$tmp/cupsd.conf" <<EOF
Listen $tmp/run/cups.sock
LogLevel info
Browsing No
WebInterface No
PreserveJobFiles Yes
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF

"$cupsd" -f -c "$tmp/cupsd.conf" -s "$tmp/cups-files.conf" >"$tmp/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER=$tmp/run/cups.sock
scheduler_log() { tail -n 5 "$tmp/log/cupsd.out" "$tmp/log/error_log" 2>/dev/null || true; }
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "scheduler is running" && break
  kill -0 "$cupsd_pid" 2>/dev/null || unavailable "cupsd ended at its start: $(scheduler_log)"
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "scheduler is running" ||
  unavailable "cupsd did not answer within 10 s: $(scheduler_log)"
lpadmin -p weathertest -v "weatherpaper:$tmp/paper" -E || fail "cannot add the queue: $(scheduler_log)"

# run NAME ENVIRONMENT... -- SESSION-ARGUMENTS...: the session in a folder of its own, which
# also holds what it printed ("out").
run() {
  local name=$1
  shift
  local vars=()
  while [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  shift
  mkdir -p "$tmp/$name"
  (cd "$tmp/$name" && env HOME="$tmp/home" "${vars[@]}" "$session" "$bin" "$@") >"$tmp/$name/out" 2>&1 ||
    fail "$name: $(cat "$tmp/$name/out")"
  sed "s/^/  $name: /" "$tmp/$name/out"
}
same_paper() {
  cmp -s "$expected" "$2" || fail "$1: the paper copy differs from $expected:
$(diff "$expected" "$2" | head -20)"
}
says() {
  grep "^screen|" "$tmp/$1/out" | grep -qF "$2" || fail "$1: the suite did not say: $2"
}
says_nothing() {
  ! grep -q "^screen|" "$tmp/$1/out" || fail "$1: the suite said: $(grep "^screen|" "$tmp/$1/out")"
}

# The spooler: the job goes through the scheduler to the backend's file.
run spooler LPDEST=weathertest -- --spool "$tmp/spool" --paper "$tmp/paper"
for _ in $(seq 100); do
  [ -z "$(lpstat -o weathertest)" ] && break
  sleep 0.1
done
[ -z "$(lpstat -o weathertest)" ] || fail "the job did not complete: $(lpstat -o weathertest)"
lpstat -W completed -o weathertest | grep -q '^weathertest-1 ' || fail "job 1 is not completed"
jobs=("$tmp"/paper/job-*.txt)
[ "${#jobs[@]}" -eq 1 ] || fail "the queue printed ${#jobs[@]} jobs, not one"
same_paper spooler "${jobs[0]}"
says_nothing spooler
[ ! -e "$tmp/spooler/weather-printout.txt" ] || fail "spooler: a fallback file was written"
echo "lines printed: $(wc -l <"${jobs[0]}")"

# lp missing from PATH: the job lands whole in the current folder, and the suite says so.
run no-lp PATH="$tmp/empty-path" -- 
same_paper no-lp "$tmp/no-lp/weather-printout.txt"
says no-lp "screen| coldchart: the printer could not take 1 print job (lp was not found); it is in $tmp/no-lp/weather-printout.txt"

# A queue that does not exist: lp refuses the job, and its reason reaches the user.
run no-queue LPDEST=nosuchqueue --
same_paper no-queue "$tmp/no-queue/weather-printout.txt"
says no-queue "screen| coldchart: the printer could not take 1 print job (lp: "
says no-queue "; it is in $tmp/no-queue/weather-printout.txt"
! grep -q "^screen| lp" "$tmp/no-queue/out" || fail "no-queue: lp wrote on the terminal"
[ "$(ls "$tmp/paper" | wc -l)" -eq 1 ] || fail "no-queue: something reached the test queue"

# WEATHER_PRINTER: the file takes the job instead of the spooler.
run printer-file LPDEST=weathertest -- --printer-file "$tmp/printer-file/paper.txt"
same_paper printer-file "$tmp/printer-file/paper.txt"
says_nothing printer-file
[ "$(ls "$tmp/paper" | wc -l)" -eq 1 ] || fail "printer-file: the job reached the spooler"
[ ! -e "$tmp/home/weather-printout.txt" ] || fail "a job was kept in the home folder"
echo "print_e2e passed"
