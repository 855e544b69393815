#!/usr/bin/python3
"""From a page's load to its first frame drawn, in headless Chromium against a real weather-web.

Each run opens a fresh tab at the menu's address and reads, relative to the navigation's start:
the hello received (the socket is up and the session has started), the first frame received, and
the first frame drawn (the first animation frame after it, when the canvas reaches the screen).
Prints the median and the slowest of RUNS runs (default 20).

    /usr/bin/python3 bench/page_load.py build/release/bin/weather-web [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WEATHER_WEB = sys.argv[1]
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 20

# Before the page's script: note when the hello and the first frame arrive, and the animation
# frame that follows the first frame.
TIMER = """
window.__times = {};
const NativeSocket = window.WebSocket;
window.WebSocket = class extends NativeSocket {
  constructor(...args) {
    super(...args);
    this.addEventListener('message', (event) => {
      const kind = new Uint8Array(event.data)[0];
      if (kind === 1 && !window.__times.hello) window.__times.hello = performance.now();
      if (kind === 2 && !window.__times.frame) {
        window.__times.frame = performance.now();
        requestAnimationFrame(() => { window.__times.drawn = performance.now(); });
      }
    });
  }
};
"""

server = subprocess.Popen([WEATHER_WEB, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                          text=True, env=dict(os.environ, WEATHER_PAUSE_STEP_US="0"))
address = server.stdout.readline().strip()
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for argument in ["--headless=new", "--no-sandbox", "--window-size=1400,1000"]:
    options.add_argument(argument)
driver = webdriver.Chrome(options=options, service=Service("/usr/bin/chromedriver"))
try:
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TIMER})
    times = {"hello": [], "frame": [], "drawn": []}
    for run in range(RUNS + 1):
        driver.get("about:blank")
        driver.get(address)
        for _ in range(200):
            seen = driver.execute_script("return window.__times")
            if "drawn" in seen:
                break
            time.sleep(0.02)
        if run == 0:
            continue  # the first load fills the browser's caches
        for name in times:
            times[name].append(seen[name])
    print(f"page load to ... in headless Chromium, {RUNS} loads (ms from the navigation's start)")
    for name, label in [("hello", "hello received"), ("frame", "first frame received"),
                        ("drawn", "first frame drawn")]:
        print(f"  {label:22} median {statistics.median(times[name]):6.1f}"
              f"   slowest {max(times[name]):6.1f}")
finally:
    driver.quit()
    server.terminate()
    server.wait()
