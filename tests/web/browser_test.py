#!/usr/bin/python3
"""The page in headless Chromium, against the real weather-web and the real suite behind it.

Every look at the page is held against the C++ picture of the page's copy of the screen, to the
pixel (page_look.py). The walk: the menu, skyjudge's title and a forecast, coldchart on screen,
hotchart on the printer (the printout arrives as a download equal to the paper copy, the print
dialog is opened, and nothing reaches the server's printer), galeplot with a storm at two
positions and its track, quickcast's outlook, leaving from the menu and starting again. Then
galeplot's map at device pixel ratios 1, 1.5 and 2, where a screenshot's canvas must be the
drawing buffer device pixel for device pixel (no smoothing, no pixel drawn wider than another).

    browser_test.py WEATHER_WEB CANVAS_CHECK CHARTS_TESTDATA OUT_DIR

OUT_DIR keeps the last run's screenshots and what canvas_check saw. Exit 77 where Chromium, its
driver or Selenium is missing.
"""
import os
import shutil
import sys
import tempfile
import time

from page_look import (MENU_PROMPT, RECORDER, WAIT, Checks, PageLooks, as_function, evaluated,
                       start_server, walk_galeplot)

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
check = Checks()


class Chromium:
    def __init__(self, ratio, downloads):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--window-size=1400,1000", f"--force-device-scale-factor={ratio}"]:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(options=options, service=Service(CHROMEDRIVER))
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})

    def open(self, address):
        self.driver.get(address)

    def evaluate(self, body):
        return evaluated(self.driver.execute_script(f"return ({as_function(body)})()"))

    def keys(self, text):
        ActionChains(self.driver).send_keys(text.replace("\r", Keys.ENTER)).perform()

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def errors(self):
        """What the page's console says went wrong: a refused resource, a script error, a
        Content-Security-Policy violation."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def quit(self):
        self.driver.quit()


def walk_the_suite(browser, address, home, downloads):
    page = PageLooks(browser, CANVAS_CHECK, OUT, check)
    browser.open(address)
    menu = page.until(MENU_PROMPT, "menu")
    check("token" not in menu.snapshot["address"], "the token is gone from the address bar")

    browser.keys("1")
    page.until("Press space bar to continue", "skyjudge-title")
    browser.keys(" ")
    for shown, typed in [("Enter month (use number from 1-12)?", "7\r"),
                         ("Enter Day (use number from 1-31)?", "4\r"),
                         ("Enter Year (as in 1987)?", "1987\r"),
                         ("NOW ENTER A NUMBER FROM 1 TO 9?", "7\r"),
                         ("(ex. 29.95) ?", "30.1\r"),
                         ("5=Slowly Falling", "1\r"),
                         ("9=NO CLOUDS IN SKY", "8\r"),
                         ("Input Humidity (ex. 50 for 50% humidity)?", "50\r"),
                         ("Input Temperature in Faharenheit (ex. 63 = 63 deg. F)?", "60\r")]:
        page.until(shown, "skyjudge-entry")
        browser.keys(typed)
    forecast = page.until("OR ENTER A 'Q' TO Quit", "skyjudge-forecast")
    check("FORECAST: Continued FAIR weather" in forecast.text(), "skyjudge forecasts fair weather")
    browser.keys("q\r")
    page.until(MENU_PROMPT, "menu-after-skyjudge")

    browser.keys("2")
    page.until("SCREEN OR PRINTER (S/P)", "coldchart-question")
    browser.keys("s")
    page.until("Wind-Chill  Temperatures", "coldchart-chart")
    browser.keys("n")
    page.until(MENU_PROMPT, "menu-after-coldchart")

    browser.keys("3")
    page.until("SCREEN OR PRINTER (S/P)", "hotchart-question")
    browser.keys("P")
    printed = page.until("(Y/N)", "hotchart-printed")
    check(printed.snapshot["printed"] == 1, "the printout is put before the print dialog once")
    placed = browser.evaluate("""
      const bar = document.getElementById('bar').getBoundingClientRect();
      const screen = document.getElementById('screen').getBoundingClientRect();
      return {bar: bar.bottom, screen: screen.top, fits: screen.bottom <= innerHeight};""")
    check(0 < placed["bar"] <= placed["screen"] and placed["fits"],
          f"the bar of printouts is above the screen, which still fits the window ({placed})")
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
    # On paper the page is the printout alone, as the printer put it: 80 columns, monospace.
    browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    paper = browser.evaluate("""
      const paper = getComputedStyle(document.getElementById('paper'));
      return {paper: paper.display, font: paper.fontFamily, spaces: paper.whiteSpace,
              width: paper.width, screen: getComputedStyle(document.getElementById('screen')).display,
              text: document.getElementById('paper').textContent};""")
    browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
    check(paper["paper"] == "block" and paper["screen"] == "none" and paper["font"] == "monospace"
          and paper["spaces"] == "pre" and paper["text"].encode() == expected,
          f"printed, the page is the paper copy alone in a monospace font ({paper['width']} wide)")
    check(not os.path.exists(os.path.join(home, "printer-file")), "nothing reached the print file")
    check(not os.path.exists(os.path.join(home, "state", "weather")),
          "nothing reached the print journal")
    browser.keys("n")
    page.until(MENU_PROMPT, "menu-after-hotchart")

    browser.keys("4")
    walk_galeplot(page, "galeplot-from-menu")
    browser.keys("3")
    page.until(MENU_PROMPT, "menu-after-galeplot")

    browser.keys("5")
    page.until("<Press ENTER to Continue>", "quickcast-title")
    browser.keys("\r")
    for question, answer in [("IS THE SUN SHINING (Y/N)?", "Y"),
                             ("LOOK LIKE STAYING THAT WAY (Y/N)?", "y"),
                             ("IS THERE A WIND (Y/N)?", "Y"), ("IS IT GETTING STRONGER (Y/N)?", "N"),
                             ("DOES IT LOOK LIKE RAINING (Y/N)?", "Y"),
                             ("CAN YOU HEAR THUNDER (Y/N)?", "n")]:
        page.until(question, "quickcast-question")
        browser.keys(answer)
    page.until("SUNNY  PERIODS, WINDS  SLOWLY DECREASING", "quickcast-outlook")

    # A reload ends the old session with its page and starts a new one at the menu: the tab has
    # kept the token, though the address no longer shows it.
    browser.open(menu.snapshot["address"])
    page.until(MENU_PROMPT, "menu-again")
    browser.keys("q")
    ended = page.ended()
    check(ended["ended"] and ended["endWords"] == "The session has ended.",
          f"leaving from the menu ends the session and the page says so ({ended['endWords']!r})")
    browser.driver.find_element(By.ID, "again").click()
    page.until(MENU_PROMPT, "menu-started-again")
    check(browser.errors() == [], f"the console shows no error ({browser.errors()})")


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    home = tempfile.mkdtemp(prefix="weather-browser-")
    server, address = start_server(WEATHER_WEB, home)
    check(address.startswith("http://127.0.0.1:") and "?token=" in address,
          f"the server prints its address ({address})")
    browsers = []
    try:
        downloads = os.path.join(home, "downloads")
        os.makedirs(downloads)
        browsers.append(Chromium(1, downloads))
        walk_the_suite(browsers[-1], address, home, downloads)
        browsers.pop().quit()
        for ratio in ["1", "1.5", "2"]:
            browsers.append(Chromium(ratio, downloads))
            browsers[-1].open(address.replace("/?", "/galeplot?"))
            page = PageLooks(browsers[-1], CANVAS_CHECK, OUT, check)
            track = walk_galeplot(page, f"galeplot-ratio-{ratio}", screenshot=True)
            snapshot = track.snapshot
            check(abs(snapshot["cssWidth"] * snapshot["ratio"] - snapshot["width"]) < 0.01,
                  f"at ratio {ratio} the canvas is {snapshot['width']} device pixels wide "
                  f"({snapshot['width'] // 640} to a PC pixel)")
            if ratio != "2":
                browsers.pop().quit()
        # The server stopping: the page that is still open says so.
        server.terminate()
        words = PageLooks(browsers[-1], CANVAS_CHECK, OUT, check).ended()["endWords"]
        check(words == "The server stopped the session.", f"the page says the server stopped ({words!r})")
    finally:
        for browser in browsers:
            browser.quit()
        server.terminate()
        check(server.wait(timeout=10) == 0, "the server ends cleanly")
        shutil.rmtree(home, ignore_errors=True)
    return check.status(OUT)


sys.exit(main())
