"""What the browser tests share: looking at the page as it runs a real session.

Every look takes, in one step in the page, the messages the page has received and its canvas's
drawing buffer; canvas_check replays the messages into the page's copy of the screen, draws it in
C++ and counts the pixels that differ: none may. A browser is anything with three methods:
evaluate(body) runs a JavaScript function body in the page and gives back what it returns (as
JSON), keys(text) types text ("\\r" is Enter), and screenshot(path) saves what the browser shows.
"""
import base64
import json
import os
import subprocess
import time

# Before the page's own script: keep every message the page receives, in order, and note the
# print dialogs the page opens instead of opening them.
RECORDER = """
window.__messages = [];
window.__printed = 0;
window.print = () => { window.__printed += 1; };
const NativeSocket = window.WebSocket;
window.WebSocket = class extends NativeSocket {
  constructor(...args) {
    super(...args);
    this.addEventListener('message', (event) => {
      if (event.data instanceof ArrayBuffer) window.__messages.push(new Uint8Array(event.data));
    });
  }
};
"""

# One look, taken at one moment: the messages so far, the drawing buffer and where the canvas is.
SNAPSHOT = """
let bytes = '';
for (const message of window.__messages) {
  const n = message.length;
  bytes += String.fromCharCode(n >>> 24 & 255, n >>> 16 & 255, n >>> 8 & 255, n & 255);
  for (let at = 0; at < n; at += 8192) {
    bytes += String.fromCharCode.apply(null, message.subarray(at, at + 8192));
  }
}
const canvas = document.getElementById('screen');
const box = canvas.getBoundingClientRect();
return {
  messages: btoa(bytes), count: window.__messages.length, png: canvas.toDataURL('image/png'),
  left: box.left, top: box.top, cssWidth: box.width, width: canvas.width,
  ratio: window.devicePixelRatio, printed: window.__printed,
  ended: !document.getElementById('ended').hidden,
  endWords: document.getElementById('end-words').textContent,
  address: location.href,
};
"""

WAIT = 30  # seconds for any one screen: the sanitized build on a busy machine is slow


class Checks:
    def __init__(self):
        self.failures = []

    def __call__(self, condition, what):
        print(("ok      " if condition else "FAILED  ") + what, flush=True)
        if not condition:
            self.failures.append(what)
        return condition

    def status(self, out):
        """The test's exit status: 0 when every check held."""
        if self.failures:
            print(f"{len(self.failures)} failed; what the page drew is in {out}")
            return 1
        return 0


class Look:
    def __init__(self, snapshot, output, status):
        self.snapshot = snapshot
        self.status = status
        self.rows = [line[8:-1] for line in output.splitlines() if line.startswith("row ")]
        self.report = output

    def text(self):
        return "\n".join(self.rows)


class PageLooks:
    def __init__(self, browser, canvas_check, out, check):
        self.browser, self.canvas_check, self.out, self.check = browser, canvas_check, out, check

    def snapshot(self):
        return self.browser.evaluate(SNAPSHOT)

    def look(self, name, screenshot=False):
        snapshot = self.snapshot()
        messages = os.path.join(self.out, name + ".messages")
        drawn = os.path.join(self.out, name + ".png")
        with open(messages, "wb") as out:
            out.write(base64.b64decode(snapshot["messages"]))
        with open(drawn, "wb") as out:
            out.write(base64.b64decode(snapshot["png"].split(",", 1)[1]))
        command = [self.canvas_check, messages, drawn]
        if screenshot:
            shot = os.path.join(self.out, name + "-screenshot.png")
            self.browser.screenshot(shot)
            ratio = snapshot["ratio"]
            command = [self.canvas_check, messages, shot, str(round(snapshot["left"] * ratio)),
                       str(round(snapshot["top"] * ratio)), str(snapshot["width"] // 640)]
        result = subprocess.run(command + [os.path.join(self.out, name + "-diff.png")],
                                capture_output=True, text=True)
        with open(os.path.join(self.out, name + ".txt"), "w") as out:
            out.write(result.stdout + result.stderr)
        return Look(snapshot, result.stdout + result.stderr, result.returncode)

    def settle(self):
        """Waits until no message has come for 300 ms."""
        count, still_since, deadline = -1, time.monotonic(), time.monotonic() + WAIT
        while time.monotonic() < deadline:
            now = self.browser.evaluate("return window.__messages ? window.__messages.length : 0")
            if now != count:
                count, still_since = now, time.monotonic()
            elif time.monotonic() - still_since >= 0.3:
                return
            time.sleep(0.05)

    def until(self, text, name, screenshot=False):
        """Looks until the screen shows `text`; that look's drawing must match to the pixel."""
        deadline = time.monotonic() + WAIT
        while True:
            self.settle()
            seen = self.look(name, screenshot)
            if text in seen.text() or time.monotonic() > deadline:
                break
        self.check(text in seen.text(), f"{name}: the screen shows {text!r}")
        differing = " ".join(line for line in seen.report.splitlines()
                             if line.startswith("differing"))
        self.check(seen.status == 0,
                   f"{name}: the canvas is the page's copy to the pixel ({differing})")
        return seen

    def ended(self):
        """The page once it says its session has ended (or after WAIT): its last look."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and not self.snapshot()["ended"]:
            time.sleep(0.1)
        return self.snapshot()

    def blinks(self, name):
        """Looks for up to 3 s until the text cursor has been seen both lit and dark, every look
        the page's copy to the pixel in one of the two."""
        seen, exact = set(), True
        deadline = time.monotonic() + 3
        while seen != {"lit", "dark"} and time.monotonic() < deadline:
            look = self.look(name)
            exact = exact and look.status == 0
            counts = [int(line.split()[1]) for line in look.report.splitlines()
                      if line.startswith("differing")]
            if counts == [0, counts[1]] and counts[1] > 0:
                seen.add("lit")
            if counts == [counts[0], 0] and counts[0] > 0:
                seen.add("dark")
            time.sleep(0.07)
        self.check(exact and seen == {"lit", "dark"},
                   f"{name}: the cursor blinks, lit and dark each drawn to the pixel ({sorted(seen)})")


def evaluated(json_text):
    return json.loads(json_text) if json_text is not None else None


def as_function(body):
    """A function body as a function whose result comes back as JSON text."""
    return "() => JSON.stringify((() => {" + body + "})())"


MENU_PROMPT = "Press 1 to 5, or Q to leave:"


def walk_galeplot(looks, name, screenshot=False):
    """galeplot from its first question to a storm at two positions and its track."""
    looks.until("Name of hurricane:", name + "-name")
    looks.blinks(name + "-cursor")
    looks.browser.keys("ANDREW\r-80\r25\r")
    looks.until("ENTER new longitude", name + "-first")
    looks.browser.keys("-70\r20\r")
    looks.until("1 for new location", name + "-second")
    looks.browser.keys("2")
    return looks.until("1 for new location", name + "-track", screenshot)


def start_server(weather_web, home):
    """The real server with the real suite, in colour and without pauses, its print file and
    journal inside `home`: a browser session's printouts go to its page, never there."""
    environment = dict(os.environ)
    environment.update({
        "HOME": home, "XDG_STATE_HOME": os.path.join(home, "state"),
        "WEATHER_DISPLAY_MODE": "C", "WEATHER_PAUSE_STEP_US": "0",
        "WEATHER_PRINTER": os.path.join(home, "printer-file"),
    })
    server = subprocess.Popen([weather_web, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              text=True, env=environment)
    return server, server.stdout.readline().strip()
