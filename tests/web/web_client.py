"""What the live tests of weather-web share: starting a server, a raw-socket WebSocket client
(each frame built and read by hand, so a test can send what no browser would), the result
lines, and looks at session processes through /proc."""
import atexit
import os
import signal
import socket
import struct
import subprocess
import time

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def finish():
    """The exit status of the test: 0 when every check held."""
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


servers = []


@atexit.register
def kill_servers():
    """A test that fails half-way leaves no server behind."""
    for server in servers:
        if server.poll() is None:
            server.kill()
            server.wait()


def start_server(command, **popen):
    """Starts weather-web (`command`, its options included) and reads the address it prints
    first. Returns the process, the address, the port and the token ("" when public)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, **popen)
    servers.append(process)
    address = process.stdout.readline().strip()
    port = int(address.split(":")[2].split("/")[0])
    token = address.split("?token=")[1] if "?token=" in address else ""
    return process, address, port, token


def ended_by_sigterm(server):
    """Sends the server SIGTERM and gives its exit status, or "still running" (then kills it)
    when it has not exited within 10 s."""
    server.send_signal(signal.SIGTERM)
    try:
        return server.wait(10)
    except subprocess.TimeoutExpired:
        server.kill()
        return "still running"


def connect(port, source="127.0.0.1"):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.connect(("127.0.0.1", port))
    sock.settimeout(5)
    return sock


def read_head(sock):
    """The response's status and headers, or None when the server closed first."""
    data = b""
    while not data.endswith(b"\r\n\r\n"):
        try:
            chunk = sock.recv(1)  # a byte at a time: a frame may follow at once
        except (ConnectionResetError, socket.timeout):
            return None
        if not chunk:
            return None
        data += chunk
    head = data.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
    headers = {line.split(":", 1)[0].lower(): line.split(":", 1)[1].strip() for line in head[1:]}
    return int(head[0].split()[1]), headers


def upgrade(port, query, origin=None, source="127.0.0.1", extra=""):
    sock = connect(port, source)
    origin = origin if origin is not None else f"http://127.0.0.1:{port}"
    request = (f"GET /session?{query} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
               "Upgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
               + (f"Origin: {origin}\r\n" if origin else "") + extra + "\r\n")
    sock.sendall(request.encode())
    head = read_head(sock)
    return sock, (head[0] if head else None)


def send_frame(sock, opcode, payload):
    mask = os.urandom(4)
    length = len(payload)
    if length < 126:
        header = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
    else:
        header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
    sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def recv_frame(sock):
    first, second = read_exact(sock, 2)
    length = second & 0x7F
    if length == 126:
        length = struct.unpack("!H", read_exact(sock, 2))[0]
    elif length == 127:
        length = struct.unpack("!Q", read_exact(sock, 8))[0]
    return first & 0x0F, read_exact(sock, length)


def closed_by_server(sock, within=5):
    """True when the server sends a close frame (answered, as a browser does) or ends the
    connection within `within` s."""
    sock.settimeout(within)
    try:
        while True:
            opcode, payload = recv_frame(sock)
            if opcode == 8:
                send_frame(sock, 8, payload[:2])
                return True
    except (EOFError, ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


def drop(sock):
    """Goes away with a reset, as a page whose connection breaks does: no close handshake."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def gone(pid, within=5, zombie_ok=False):
    deadline = time.time() + within
    while time.time() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if zombie_ok and stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name: [0] is the state."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()


def cpu_ticks(pid):
    """User and system CPU time the process has used, in clock ticks."""
    fields = stat_fields(pid)
    return int(fields[11]) + int(fields[12])


def live_processes(matching):
    """The ids of the live processes (zombies left out) whose /proc stat fields match."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = stat_fields(entry)
            except OSError:
                continue
            if fields[0] != "Z" and matching(fields):
                found.append(int(entry))
    return found


def children(pid):
    """The ids of the processes whose parent is `pid`, zombies left out."""
    return live_processes(lambda fields: int(fields[1]) == pid)


def group_members(pgids):
    return live_processes(lambda fields: int(fields[2]) in pgids)
