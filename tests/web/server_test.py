#!/usr/bin/python3
"""weather-web from outside: the page's headers, then a table of refusals made against the
running server while one session (the keeper) keeps echoing, then the server's own ending, and a server out of descriptors.
Sessions are the stand-in echo_session, which says first how it was started.

Usage: server_test.py WEATHER_WEB ECHO_SESSION
"""
import os
import resource
import select
import signal
import socket
import sys
import time
import zlib

from web_client import (check, closed_by_server, connect, cpu_ticks, drop, ended_by_sigterm, finish, gone,
                        group_members, read_head, recv_frame, send_frame, upgrade)
import web_client

SERVER, ECHO = sys.argv[1], sys.argv[2]


def start_server(*options, **popen):
    return web_client.start_server(
        [SERVER, "--listen", "127.0.0.1:0", "--session-program", ECHO, *options], **popen)


def open_session(port, program="skyjudge", source="127.0.0.1", token=None):
    sock, status = upgrade(port, f"program={program}&token={token}", source=source)
    if status != 101:
        return None, None, status
    try:
        opcode, hello = recv_frame(sock)
    except (socket.timeout, EOFError, ConnectionResetError):
        return None, None, status
    if opcode != 2:
        return None, None, status
    fields = dict(item.split("=", 1) for item in hello.decode().split())
    return sock, fields, status


def echoes(sock, payload=b"\x00\x01keys\xff"):
    send_frame(sock, 2, payload)
    return recv_frame(sock) == (2, payload)


server, address, port, token = start_server(
    "--max-sessions", "3", "--max-per-address", "2", "--idle-minutes", "7")
check(address == f"http://127.0.0.1:{port}/?token={token}" and len(token) >= 32,
      f"first line is the address with a token: {address}")

# A request that never finishes, started now and looked at once the table is done.
slow = connect(port)
slow.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
slow_started = time.time()

# The page and its headers.
for path, status in [("/", 200), ("/galeplot", 200), ("/app.js", 200), ("/etc/passwd", 404)]:
    sock = connect(port)
    sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    head = read_head(sock)
    check(head is not None and head[0] == status and
          head[1].get("content-security-policy") == "default-src 'self'" and
          head[1].get("x-content-type-options") == "nosniff" and
          head[1].get("referrer-policy") == "no-referrer", f"GET {path}: {status} with safety headers")
    sock.close()

keeper, hello, _ = open_session(port, token=token)
check(hello is not None, "the keeper's session opens")
pids = [int(hello["pid"])]
check(hello["program"] == "skyjudge" and hello["idle"] == "7", f"program and idle time handed on: {hello}")
check(hello["pgid"] == hello["pid"], "the session leads a process group of its own")
check(hello["fds"] == "0,1,2,3", f"only the standard descriptors and the channel are open: {hello['fds']}")
check(all(hello[name] == "/dev/null" for name in ("stdin", "stdout", "stderr")), "standard streams on /dev/null")
check(hello["core"] == "0" and hello["nofile"] != "unlimited" and hello["cpu"] != "unlimited",
      f"limits: core {hello['core']}, files {hello['nofile']}, cpu {hello['cpu']}, address space {hello['as']}")
check(echoes(keeper), "the keeper echoes")
# A page that offers compression, as browsers do, gets it: what its session sends arrives
# deflated (RSV1 set) with the small window agreed, and inflates to what the session sent.
squeezed = connect(port)
squeezed.sendall((f"GET /session?program=skyjudge&token={token} HTTP/1.1\r\n"
                  f"Host: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                  f"Origin: http://127.0.0.1:{port}\r\n"
                  "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n"
                  ).encode())
status, headers = read_head(squeezed)
agreed = headers.get("sec-websocket-extensions", "")
check(status == 101 and "permessage-deflate" in agreed and "server_max_window_bits=10" in agreed,
      f"compression offered is taken, with a small window: {agreed!r}")
inflater = zlib.decompressobj(-15)  # one stream across the messages, as the page keeps it


def recv_inflated(sock):
    deflated = sock.recv(1, socket.MSG_PEEK)[0] & 0x40 != 0
    opcode, data = recv_frame(sock)
    if deflated:
        data = inflater.decompress(data + b"\x00\x00\xff\xff")
    return deflated, opcode, data


recv_inflated(squeezed)  # the stand-in's hello
payload = b"\x81" + b"keys " * 150
send_frame(squeezed, 2, payload)
deflated, opcode, echoed = recv_inflated(squeezed)
check(deflated and opcode == 2 and echoed == payload,
      "a session's message arrives deflated and inflates to what the session sent")
# A page's messages may come compressed too: 500 bytes inflated are taken; a message of a few
# bytes that inflates to 2,000 is over the limit once inflated.
squeezer = zlib.compressobj(9, zlib.DEFLATED, -10)
small = squeezer.compress(b"\x81" + b"k" * 499) + squeezer.flush(zlib.Z_SYNC_FLUSH)
send_frame(squeezed, 0x40 | 2, small[:-4])
check(recv_inflated(squeezed)[2] == b"\x81" + b"k" * 499, "a compressed message from the page is taken")
bomb = squeezer.compress(b"\x81" + b"k" * 1999) + squeezer.flush(zlib.Z_SYNC_FLUSH)
send_frame(squeezed, 0x40 | 2, bomb[:-4])  # RSV1: compressed; the flush's tail is left off
check(closed_by_server(squeezed), f"a {len(bomb) - 4}-byte message inflating past 1 KiB closes its page")
squeezed.close()

menu, menu_hello, _ = open_session(port, program="weather", source="127.0.0.2", token=token)
check(menu_hello is not None and menu_hello["program"] == "MENU", "program=weather starts the menu")
pids.append(int(menu_hello["pid"]))
menu.close()
check(gone(pids[-1]), "a closed page ends its session")


# Pages that go at once: their sessions are ended while they start, and the server keeps serving.
for _ in range(10):
    sock, status = upgrade(port, f"program=skyjudge&token={token}", source="127.0.0.2")
    sock.close()
    time.sleep(0.02)
try:
    sock, status = upgrade(port, f"program=skyjudge&token={token}", source="127.0.0.2")
    sock.close()
except ConnectionRefusedError:
    status = "refused"
check(status == 101 and echoes(keeper), f"sessions ended while they start leave the server serving: {status}")


def refused_upgrade(query, status, what, **options):
    sock, got = upgrade(port, query, **options)
    check(got == status, f"{what}: {got}")
    sock.close()
    check(echoes(keeper), f"  the keeper still echoes after: {what}")


refused_upgrade(f"program=skyjudge&token={token}", 403, "foreign Origin", origin="http://evil.example")
refused_upgrade(f"program=skyjudge&token={token}", 403, "no Origin", origin="")
refused_upgrade("program=skyjudge", 403, "no token")
refused_upgrade("program=skyjudge&token=" + "0" * len(token), 403, "wrong token")
refused_upgrade(f"program=skyjudge&token={token[:-1]}", 403, "token cut short")
refused_upgrade(f"program=sh&token={token}", 404, "unknown program")

big = connect(port)
big.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Fill: {'a' * 9000}\r\n\r\n".encode())
head = read_head(big)
check(head is None or head[0] == 431, f"header over 8 KiB refused: {head and head[0]}")
check(echoes(keeper), "  the keeper still echoes")

garbage = connect(port)
garbage.sendall(os.urandom(64).replace(b"\n", b"") + b"\r\n\r\n")
head = read_head(garbage)
check(head is None or head[0] >= 400, "garbage bytes instead of a request closed")
check(echoes(keeper), "  the keeper still echoes")

# A session starts whatever descriptors the server holds (more than a session may open).
crowd = [connect(port, "127.0.0.4") for _ in range(80)]
time.sleep(0.2)
crowded, hello9, _ = open_session(port, source="127.0.0.4", token=token)
check(hello9 is not None and hello9["fds"] == "0,1,2,3",
      f"a session starts while the server holds {len(crowd)} connections")
if hello9 is not None:
    pids.append(int(hello9["pid"]))
    crowded.close()
    check(gone(pids[-1]), "  and ends with its page")
for sock in crowd:
    sock.close()

# The caps: two from one address, three in all.
second, hello2, _ = open_session(port, token=token)
pids.append(int(hello2["pid"]))
refused_upgrade(f"program=skyjudge&token={token}", 503, "per-address cap")
third, hello3, _ = open_session(port, source="127.0.0.2", token=token)
pids.append(int(hello3["pid"]))
refused_upgrade(f"program=skyjudge&token={token}", 503, "session cap", source="127.0.0.3")

# Refusals inside an open WebSocket end that session alone.
send_frame(second, 2, b"x" * 1025)
check(closed_by_server(second), "a message over 1 KiB closes the connection")
check(gone(pids[-2]), "  and ends its session process")
send_frame(third, 1, b"text")
check(closed_by_server(third), "a text message closes the connection")
check(gone(pids[-1]), "  and ends its session process")
check(echoes(keeper), "  the keeper still echoes")

frames, hello4, _ = open_session(port, source="127.0.0.2", token=token)
pids.append(int(hello4["pid"]))
frames.sendall(b"\x83\x05hello")  # an unmasked frame with a reserved opcode
check(closed_by_server(frames), "garbage frames close the connection")
check(gone(pids[-1]), "  and end its session process")

dropped, hello5, _ = open_session(port, source="127.0.0.3", token=token)
pids.append(int(hello5["pid"]))
drop(dropped)  # a reset, not a close handshake
check(gone(pids[-1]), "a dropped connection ends its session process")

stubborn, hello8, _ = open_session(port, source="127.0.0.3", token=token)
pids.append(int(hello8["pid"]))
send_frame(stubborn, 2, b"stubborn")
time.sleep(0.2)
stubborn.close()
check(gone(pids[-1], within=6), "a session that ignores SIGTERM is killed when its page goes")

leaving, hello6, _ = open_session(port, source="127.0.0.2", token=token)
pids.append(int(hello6["pid"]))
send_frame(leaving, 2, b"exit")
check(closed_by_server(leaving), "a session that ends closes its WebSocket")
check(gone(pids[-1]), "  and is reaped")
check(echoes(keeper), "the keeper still echoes at the end of the table")

remaining = slow_started + 12 - time.time()
readable, _, _ = select.select([slow], [], [], max(remaining, 0))
check(bool(readable) and slow.recv(100) == b"" and time.time() - slow_started >= 9.5,
      f"a request unfinished for 10 s is closed (after {time.time() - slow_started:.1f} s)")

check(group_members(pids[1:]) == [], "no process is left of the ended sessions")

# The server told to end: the keeper's page is told, every session ends, the server exits 0.
status = ended_by_sigterm(server)
check(closed_by_server(keeper), "SIGTERM closes the open session's WebSocket")
check(status == 0, f"the server exits 0 on SIGTERM: {status}")
check(group_members(pids) == [], "no session process outlives the server")

# Many sessions, each opened as soon as the last has said hello: each says hello (none is lost
# to a packet that comes before the server listens for it).
server, address, port, token = start_server()
crowd = []
for index in range(60):
    sock, hello, status = open_session(port, source=f"127.0.1.{index // 4 + 1}", token=token)
    if hello is None:
        break
    crowd.append(sock)
check(len(crowd) == 60, f"60 sessions opened one after another each say hello: {len(crowd)}")
for sock in crowd:
    sock.close()

# Out of descriptors: a server that may open only a few accepts what it can, waits without
# spinning while the rest queue, and serves again once descriptors are free.
server.send_signal(signal.SIGTERM)
server.wait(10)
server, address, port, token = start_server(
    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (40, 4096)))
held, open_page, _ = open_session(port, token=token)
queued = [connect(port) for _ in range(60)]  # more than it can take; the rest wait to be accepted
time.sleep(0.5)
before = cpu_ticks(server.pid)
time.sleep(2)
spent = cpu_ticks(server.pid) - before
check(spent <= 20, f"out of descriptors, the server waits: {spent} CPU ticks in 2 s")
check(held is not None and echoes(held), "  its open session still echoes")
for sock in queued:
    sock.close()
sock = connect(port)
sock.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
head = read_head(sock)
check(head is not None and head[0] == 200, f"  once they are closed it serves again: {head and head[0]}")
sock.close()
again, again_hello, _ = open_session(port, source="127.0.0.2", token=token)
check(again_hello is not None and echoes(again), "  and opens sessions again")

# A server killed outright takes its sessions with it.
orphan, hello7, _ = open_session(port, token=token)
send_frame(orphan, 2, b"hold")  # it would not notice its channel closing
time.sleep(0.2)
server.kill()
server.wait()
check(gone(int(hello7["pid"]), zombie_ok=True), "a session dies with a server killed outright")

sys.exit(finish())
