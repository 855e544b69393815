#!/usr/bin/python3
"""weather-web with the real suite behind it: a chart printed in a session arrives at the page as
its paper copy, byte for byte; pages that go away during a pause or a print, an oversized
message and garbage frames each end their own session alone while another session (the keeper,
skyjudge at its date) still answers every key with a frame; no print job of a session reaches
lp, the print file or the journal the server's settings name, though a terminal session given
the same settings prints there; and no session process is left.

Usage: suite_test.py WEATHER_WEB WEATHER CHARTS_TESTDATA
"""
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

from web_client import (check, children, closed_by_server, drop, ended_by_sigterm, finish, gone,
                        group_members, recv_frame, send_frame, upgrade)
import web_client

SERVER, WEATHER, TESTDATA = sys.argv[1], sys.argv[2], sys.argv[3]
HELLO, FRAME, PRINT_JOB, END = 1, 2, 4, 5
BACKSPACE = b"\x08"

# Where printing would go if a session printed as a terminal session does: each place is checked
# to stay empty. lp is a stand-in that leaves a mark.
tmp = tempfile.mkdtemp(prefix="weather-web-suite-")
places = {name: os.path.join(tmp, name) for name in ("work", "home", "state", "bin")}
for folder in places.values():
    os.mkdir(folder, 0o700)
print_file = os.path.join(tmp, "printer.txt")
lp_mark = os.path.join(tmp, "lp-ran")
with open(os.path.join(places["bin"], "lp"), "w") as lp:
    lp.write(f"#!/bin/sh\ncat >>{lp_mark}\n")
os.chmod(os.path.join(places["bin"], "lp"), 0o755)
environment = dict(os.environ, WEATHER_DISPLAY_MODE="C", WEATHER_PAUSE_STEP_US="10000",
                   WEATHER_PRINTER=print_file, HOME=places["home"],
                   XDG_STATE_HOME=places["state"], PATH=places["bin"] + ":/usr/bin:/bin")


def printed_anywhere():
    """What of printing reached the places the settings name: nothing, if all is well."""
    found = [path for path in (print_file, lp_mark) if os.path.exists(path)]
    for folder in ("work", "home", "state"):
        for top, _, files in os.walk(places[folder]):
            found += [os.path.join(top, name) for name in files]
    return found


def messages(sock, within):
    """The messages that come within `within` s, each read whole."""
    got = []
    deadline = time.time() + within
    while True:
        left = deadline - time.time()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            return got
        sock.settimeout(10)
        opcode, payload = recv_frame(sock)
        if opcode != 2:
            return got
        got.append(payload)


def next_of_kind(sock, kind, within=10):
    """The next message of `kind` within `within` s, or None."""
    deadline = time.time() + within
    while time.time() < deadline:
        for message in messages(sock, min(0.5, deadline - time.time())):
            if message[0] == kind:
                return message
    return None


def type_keys(sock, keys):
    send_frame(sock, 2, b"\x81" + keys)


sessions = []  # the pid of every session process started


def open_session(port, token, program):
    """A session of `program`: its socket once its hello is in, and its process's pid."""
    before = set(children(server.pid))
    sock, status = upgrade(port, f"program={program}&token={token}")
    if status != 101:
        return None, None
    sock.settimeout(10)
    opcode, hello = recv_frame(sock)
    started = set(children(server.pid)) - before
    if opcode != 2 or hello[0] != HELLO or len(started) != 1:
        return None, None
    sessions.append(started.pop())
    return sock, sessions[-1]


def keeper_answers():
    """The keeper takes a key and shows it: a frame comes for each of a digit and Backspace."""
    messages(keeper, 0.2)  # whatever was left
    answered = True
    for key in (b"1", BACKSPACE):
        type_keys(keeper, key)
        answered = answered and next_of_kind(keeper, FRAME, 5) is not None
    return answered


server, address, port, token = web_client.start_server(
    [SERVER, "--listen", "127.0.0.1:0", "--max-per-address", "16"], env=environment,
    cwd=places["work"])

keeper, keeper_pid = open_session(port, token, "skyjudge")
check(keeper is not None, "the keeper's session opens: skyjudge")
type_keys(keeper, b" ")  # past the title, to the date
check(keeper_answers(), "the keeper answers keys with frames")

# The printed chart, from a session that then leaves through the menu.
with open(os.path.join(TESTDATA, "coldchart.paper"), "rb") as paper:
    expected = paper.read()
chart, chart_pid = open_session(port, token, "coldchart")
type_keys(chart, b"P")
job = next_of_kind(chart, PRINT_JOB)
check(job is not None and job[1:] == expected,
      f"coldchart's printed chart arrives as coldchart.paper, {len(expected)} bytes: "
      f"{job is not None and len(job) - 1} bytes")
type_keys(chart, b"nq")  # not again; the menu's Q
end = next_of_kind(chart, END)
check(end == bytes([END, 0]), f"  the menu left, the page is told so: {end}")
check(closed_by_server(chart) and gone(chart_pid), "  the session closes its page and ends")


def refused(what, program, act, ready=None):
    """A session of `program` brought to `ready` (keys, then a message of that kind), then
    `act` on its socket: its process must end, and the keeper must still answer."""
    sock, pid = open_session(port, token, program)
    if sock is None:
        check(False, f"{what}: the session opens")
        return
    if ready is not None:
        keys, kind = ready
        if keys:
            type_keys(sock, keys)
        check(next_of_kind(sock, kind) is not None, f"{what}: the session gets there")
    started = time.time()
    act(sock)
    ended = gone(pid)
    check(ended, f"{what}: the session's process ends ({time.time() - started:.2f} s)")
    check(keeper_answers(), "  the keeper still answers keys with frames")


def dropped_at_once(sock):
    drop(sock)


def typed_then_dropped(keys):
    def act(sock):
        type_keys(sock, keys)
        drop(sock)
    return act


def closed_after(send):
    def act(sock):
        send(sock)
        check(closed_by_server(sock), "  the server closes its connection")
    return act


# quickcast pauses 999 steps (10 s here) on its title; its first frame is drawn as that pause
# begins.
refused("a page dropped during a pause", "quickcast", dropped_at_once, ready=(b"", FRAME))
# P starts the print; the page is gone before the job can reach it.
refused("a page dropped during a print", "coldchart", typed_then_dropped(b"P"), ready=(b"", FRAME))
refused("a page dropped while its print job waits for it", "coldchart", dropped_at_once,
        ready=(b"P", PRINT_JOB))
refused("a message over 1 KiB", "skyjudge",
        closed_after(lambda sock: send_frame(sock, 2, b"\x81" + b"1" * 1100)))
refused("a text message", "skyjudge", closed_after(lambda sock: send_frame(sock, 1, b"\x811")))
# An unmasked frame with a reserved opcode.
refused("garbage frames", "skyjudge", closed_after(lambda sock: sock.sendall(b"\x83\x05hello")))

check(printed_anywhere() == [],
      f"no print job reached the print file, lp or the journal: {printed_anywhere()}")

# The same settings do take a terminal session's job: the check above would see a leak.
pid, terminal = pty.fork()
if pid == 0:
    os.chdir(places["work"])
    os.execve(WEATHER.rsplit("/", 1)[0] + "/coldchart", ["coldchart"],
              dict(environment, TERM="xterm"))
typed = iter([b"P", b"n", b"q"])
deadline = time.time() + 30
while time.time() < deadline and not os.path.exists(print_file):
    if select.select([terminal], [], [], 0.5)[0]:
        try:
            os.read(terminal, 65536)  # what the terminal is shown, unread
        except OSError:
            break
    else:
        key = next(typed, None)  # the terminal is quiet: the program waits for a key
        if key is not None:
            os.write(terminal, key)
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
os.close(terminal)
with open(print_file, "rb") if os.path.exists(print_file) else open(os.devnull, "rb") as printed:
    check(printed.read() == expected, "the same settings take a terminal session's chart to the print file")

# The server ends; nothing of any session is left.
status = ended_by_sigterm(server)
check(closed_by_server(keeper), "SIGTERM closes the keeper's page")
check(status == 0, f"the server exits 0: {status}")
check(group_members(sessions) == [], f"no process is left of the {len(sessions)} sessions")

shutil.rmtree(tmp, ignore_errors=True)
sys.exit(finish())
