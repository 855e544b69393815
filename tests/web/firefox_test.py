#!/usr/bin/python3
"""The page in headless Firefox, against the real weather-web and the real suite behind it: the
menu (80 columns), quickcast's title (40 columns, each cell twice as wide) and galeplot's map
with a storm at two positions (and a screenshot of it), each look held against the C++ picture of the page's copy of the
screen to the pixel (page_look.py). Firefox is driven over WebDriver BiDi, which it speaks
itself, through the tests' own WebSocket client: no driver program is needed.

    firefox_test.py WEATHER_WEB CANVAS_CHECK OUT_DIR

Exit 77 where Firefox is missing.
"""
import base64
import itertools
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from page_look import (MENU_PROMPT, RECORDER, Checks, PageLooks, as_function, start_server,
                       walk_galeplot)
from web_client import recv_frame, send_frame, upgrade

FIREFOX = shutil.which("firefox-esr") or shutil.which("firefox")
if FIREFOX is None:
    print("skipped: no firefox")
    sys.exit(77)

WEATHER_WEB, CANVAS_CHECK, OUT = sys.argv[1:4]
check = Checks()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Firefox:
    """Firefox headless with its remote agent, one tab, commands sent one at a time."""

    def __init__(self, profile):
        port = free_port()
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", profile,
             f"--remote-debugging-port={port}", "--window-size=1400,1000", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, HOME=profile, MOZ_CRASHREPORTER_DISABLE="1"))
        deadline = time.monotonic() + 60
        while True:
            try:
                # The agent refuses a request that carries an Origin: none is sent.
                self.socket, status = upgrade(port, "", origin="")
                if status == 101:
                    break
                self.socket.close()
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("Firefox's remote agent did not answer")
            time.sleep(0.2)
        self.socket.settimeout(60)
        self.ids = itertools.count(1)
        self.command("session.new", {"capabilities": {}})
        self.context = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
        self.command("script.addPreloadScript", {"functionDeclaration": f"() => {{{RECORDER}}}"})

    def command(self, method, params):
        sent = next(self.ids)
        # The client sends frames under 64 KiB only: every command here is short.
        send_frame(self.socket, 1, json.dumps({"id": sent, "method": method,
                                                "params": params}).encode())
        while True:
            opcode, payload = recv_frame(self.socket)
            if opcode != 1:
                continue
            answer = json.loads(payload)
            if answer.get("id") == sent:
                if answer.get("type") == "error":
                    raise RuntimeError(f"{method}: {answer.get('error')} {answer.get('message')}")
                return answer["result"]

    def open(self, address):
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": address, "wait": "complete"})

    def evaluate(self, body):
        result = self.command("script.callFunction", {
            "functionDeclaration": as_function(body), "awaitPromise": False,
            "target": {"context": self.context}})["result"]
        return json.loads(result["value"]) if result.get("type") == "string" else None

    def keys(self, text):
        actions = []
        for character in text:
            key = "\ue007" if character == "\r" else character
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.command("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def screenshot(self, path):
        shot = self.command("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def quit(self):
        try:
            self.command("session.end", {})
        except (OSError, RuntimeError, EOFError):
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    home = tempfile.mkdtemp(prefix="weather-firefox-")
    server, address = start_server(WEATHER_WEB, home)
    browser = None
    try:
        browser = Firefox(os.path.join(home, "profile"))
        page = PageLooks(browser, CANVAS_CHECK, OUT, check)
        browser.open(address)
        menu = page.until(MENU_PROMPT, "menu")
        check("token" not in menu.snapshot["address"], "the token is gone from the address bar")
        browser.keys("5")
        page.until("<Press ENTER to Continue>", "quickcast-title")
        browser.open(address.replace("/?", "/galeplot?"))
        walk_galeplot(page, "galeplot", screenshot=True)
    finally:
        if browser:
            browser.quit()
        server.terminate()
        check(server.wait(timeout=10) == 0, "the server ends cleanly")
        shutil.rmtree(home, ignore_errors=True)
    return check.status(OUT)


sys.exit(main())
