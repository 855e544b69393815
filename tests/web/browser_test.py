#!/usr/bin/python3
"""The page in headless Chromium, against the real weather-web and the real suite behind it.

Every look at the page takes, in one step, the messages the page has received and its canvas's
drawing buffer; canvas_check replays the messages into the page's copy of the screen, draws it
in C++ and counts the pixels that differ: none may. The walk: the menu, skyjudge's title and a
forecast, coldchart on screen, hotchart on the printer (the printout arrives as a download equal
to the paper copy, the print dialog is opened, and nothing reaches the server's printer), galeplot
with a storm at two positions and its track, leaving from the menu and starting again. Then
galeplot's map at device pixel ratios 1, 1.5 and 2, where a screenshot's canvas must be the
drawing buffer device pixel for device pixel (no smoothing, no pixel drawn wider than another).

    browser_test.py WEATHER_WEB CANVAS_CHECK CHARTS_TESTDATA OUT_DIR

OUT_DIR keeps the last run's screenshots and what canvas_check saw. Exit 77 where Chromium, its
driver or Selenium is missing.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("skipped: no Selenium for /usr/bin/python3")
    sys.exit(77)
if not (os.access(CHROMIUM, os.X_OK) and os.access(CHROMEDRIVER, os.X_OK)):
    print("skipped: no chromium or chromedriver")
    sys.exit(77)

WEATHER_WEB, CANVAS_CHECK, TESTDATA, OUT = sys.argv[1:5]
shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
MENU_PROMPT = "Press 1 to 5, or Q to leave:"
WAIT = 30  # seconds for any one screen: the sanitized build on a busy machine is slow

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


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


def start_server(home):
    environment = dict(os.environ)
    environment.update({
        "HOME": home, "XDG_STATE_HOME": os.path.join(home, "state"),
        "WEATHER_DISPLAY_MODE": "C", "WEATHER_PAUSE_STEP_US": "0",
        # A browser session's printouts go to its page: never here.
        "WEATHER_PRINTER": os.path.join(home, "printer-file"),
    })
    server = subprocess.Popen([WEATHER_WEB, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              text=True, env=environment)
    return server, server.stdout.readline().strip()


def start_browser(ratio, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1000",
                     f"--force-device-scale-factor={ratio}", "--autoplay-policy=no-user-gesture-required"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(options=options, service=Service(CHROMEDRIVER))
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


class Look:
    def __init__(self, snapshot, output, status):
        self.snapshot = snapshot
        self.status = status
        self.rows = [line[8:-1] for line in output.splitlines() if line.startswith("row ")]
        self.report = output

    def text(self):
        return "\n".join(self.rows)


def look(driver, name, screenshot=False):
    snapshot = driver.execute_script(SNAPSHOT)
    messages = os.path.join(OUT, name + ".messages")
    drawn = os.path.join(OUT, name + ".png")
    with open(messages, "wb") as out:
        out.write(base64.b64decode(snapshot["messages"]))
    with open(drawn, "wb") as out:
        out.write(base64.b64decode(snapshot["png"].split(",", 1)[1]))
    command = [CANVAS_CHECK, messages, drawn]
    if screenshot:
        shot = os.path.join(OUT, name + "-screenshot.png")
        driver.save_screenshot(shot)
        ratio = snapshot["ratio"]
        command = [CANVAS_CHECK, messages, shot, str(round(snapshot["left"] * ratio)),
                   str(round(snapshot["top"] * ratio)), str(snapshot["width"] // 640)]
    result = subprocess.run(command + [os.path.join(OUT, name + "-diff.png")],
                            capture_output=True, text=True)
    with open(os.path.join(OUT, name + ".txt"), "w") as out:
        out.write(result.stdout + result.stderr)
    return Look(snapshot, result.stdout + result.stderr, result.returncode)


def settle(driver):
    """Waits until no message has come for 300 ms."""
    count, still_since, deadline = -1, time.monotonic(), time.monotonic() + WAIT
    while time.monotonic() < deadline:
        now = driver.execute_script("return window.__messages.length")
        if now != count:
            count, still_since = now, time.monotonic()
        elif time.monotonic() - still_since >= 0.3:
            return
        time.sleep(0.05)


def until(driver, text, name, screenshot=False):
    """Looks until the screen shows `text`; that look's drawing must match to the pixel."""
    deadline = time.monotonic() + WAIT
    while True:
        settle(driver)
        seen = look(driver, name, screenshot)
        if text in seen.text() or time.monotonic() > deadline:
            break
    check(text in seen.text(), f"{name}: the screen shows {text!r}")
    check(seen.status == 0, f"{name}: the canvas is the page's copy to the pixel ("
          + " ".join(line for line in seen.report.splitlines() if line.startswith("differing"))
          + ")")
    return seen


def type_keys(driver, keys):
    ActionChains(driver).send_keys(keys.replace("\r", Keys.ENTER)).perform()


def walk_the_suite(driver, address, home, downloads):
    driver.get(address)
    menu = until(driver, MENU_PROMPT, "menu")
    check("token" not in menu.snapshot["address"], "the token is gone from the address bar")

    type_keys(driver, "1")
    until(driver, "Press space bar to continue", "skyjudge-title")
    type_keys(driver, " ")
    for shown, typed in [("Enter month (use number from 1-12)?", "7\r"),
                         ("Enter Day (use number from 1-31)?", "4\r"),
                         ("Enter Year (as in 1987)?", "1987\r"),
                         ("NOW ENTER A NUMBER FROM 1 TO 9?", "7\r"),
                         ("(ex. 29.95) ?", "30.1\r"),
                         ("5=Slowly Falling", "1\r"),
                         ("9=NO CLOUDS IN SKY", "8\r"),
                         ("Input Humidity (ex. 50 for 50% humidity)?", "50\r"),
                         ("Input Temperature in Faharenheit (ex. 63 = 63 deg. F)?", "60\r")]:
        until(driver, shown, "skyjudge-entry")
        type_keys(driver, typed)
    forecast = until(driver, "OR ENTER A 'Q' TO Quit", "skyjudge-forecast")
    check("FORECAST: Continued FAIR weather" in forecast.text(), "skyjudge forecasts fair weather")
    type_keys(driver, "q\r")
    until(driver, MENU_PROMPT, "menu-after-skyjudge")

    type_keys(driver, "2")
    until(driver, "SCREEN OR PRINTER (S/P)", "coldchart-question")
    type_keys(driver, "s")
    until(driver, "Wind-Chill  Temperatures", "coldchart-chart")
    type_keys(driver, "n")
    until(driver, MENU_PROMPT, "menu-after-coldchart")

    type_keys(driver, "3")
    until(driver, "SCREEN OR PRINTER (S/P)", "hotchart-question")
    type_keys(driver, "P")
    printed = until(driver, "(Y/N)", "hotchart-printed")
    check(printed.snapshot["printed"] == 1, "the printout is put before the print dialog once")
    expected = open(os.path.join(TESTDATA, "hotchart.paper"), "rb").read()
    saved = []
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        saved = [name for name in os.listdir(downloads) if not name.endswith(".crdownload")]
        if saved:
            break
        time.sleep(0.1)
    check(len(saved) == 1 and saved[0].startswith("weather-printout-")
          and saved[0].endswith(".txt"), f"one printout is downloaded ({saved})")
    if saved:
        with open(os.path.join(downloads, saved[0]), "rb") as file:
            check(file.read() == expected, "the download is hotchart's paper copy to the byte")
    check(not os.path.exists(os.path.join(home, "printer-file")), "nothing reached the print file")
    check(not os.path.exists(os.path.join(home, "state", "weather")),
          "nothing reached the print journal")
    type_keys(driver, "n")
    until(driver, MENU_PROMPT, "menu-after-hotchart")

    type_keys(driver, "4")
    walk_galeplot(driver, "galeplot-from-menu")
    type_keys(driver, "3")
    until(driver, MENU_PROMPT, "menu-after-galeplot")

    type_keys(driver, "5")
    until(driver, "<Press ENTER to Continue>", "quickcast-title")
    type_keys(driver, "\r")
    for question, answer in [("IS THE SUN SHINING (Y/N)?", "Y"),
                             ("LOOK LIKE STAYING THAT WAY (Y/N)?", "y"),
                             ("IS THERE A WIND (Y/N)?", "Y"), ("IS IT GETTING STRONGER (Y/N)?", "N"),
                             ("DOES IT LOOK LIKE RAINING (Y/N)?", "Y"),
                             ("CAN YOU HEAR THUNDER (Y/N)?", "n")]:
        until(driver, question, "quickcast-question")
        type_keys(driver, answer)
    until(driver, "SUNNY  PERIODS, WINDS  SLOWLY DECREASING", "quickcast-outlook")

    driver.get(address)  # the old session ends with its page; a new one starts at the menu
    until(driver, MENU_PROMPT, "menu-again")
    type_keys(driver, "q")
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline and not driver.execute_script(SNAPSHOT)["ended"]:
        time.sleep(0.1)
    ended = driver.execute_script(SNAPSHOT)
    check(ended["ended"] and ended["endWords"] == "The session has ended.",
          f"leaving from the menu ends the session and the page says so ({ended['endWords']!r})")
    driver.find_element(By.ID, "again").click()
    until(driver, MENU_PROMPT, "menu-started-again")


def walk_galeplot(driver, name, screenshot=False):
    until(driver, "Name of hurricane:", name + "-name")
    type_keys(driver, "ANDREW\r-80\r25\r")
    until(driver, "ENTER new longitude", name + "-first")
    type_keys(driver, "-70\r20\r")
    until(driver, "1 for new location", name + "-second")
    type_keys(driver, "2")
    return until(driver, "1 for new location", name + "-track", screenshot)


def main():
    home = tempfile.mkdtemp(prefix="weather-browser-")
    server, address = start_server(home)
    check(address.startswith("http://127.0.0.1:") and "?token=" in address,
          f"the server prints its address ({address})")
    drivers = []
    try:
        downloads = os.path.join(home, "downloads")
        os.makedirs(downloads)
        drivers.append(start_browser(1, downloads))
        walk_the_suite(drivers[-1], address, home, downloads)
        drivers.pop().quit()
        for ratio in ["1", "1.5", "2"]:
            drivers.append(start_browser(ratio, downloads))
            drivers[-1].get(address.replace("/?", "/galeplot?"))
            track = walk_galeplot(drivers[-1], f"galeplot-ratio-{ratio}", screenshot=True)
            snapshot = track.snapshot
            check(abs(snapshot["cssWidth"] * snapshot["ratio"] - snapshot["width"]) < 0.01,
                  f"at ratio {ratio} the canvas is {snapshot['width']} device pixels wide "
                  f"({snapshot['width'] // 640} to a PC pixel)")
            drivers.pop().quit()
    finally:
        for driver in drivers:
            driver.quit()
        server.terminate()
        check(server.wait(timeout=10) == 0, "the server ends cleanly")
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed; what the page drew is in {OUT}")
        return 1
    return 0


sys.exit(main())
