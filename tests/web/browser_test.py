#!/usr/bin/python3
"""zelmora-web in a real browser: headless Chromium signs in, opens each report
and compares its figures with the batch program's output for the same report,
is sent back to sign-in by a wrong password, an expired session and signing
out, and takes phone and desktop screenshots without sideways scrolling."""
import argparse
import csv
import io
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
PASSWORD = "demo 密碼 1"
SESSION_SECONDS = 4


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Installation:
    """A demo database, its settings and web users, and zelmora-web serving them."""

    def __init__(self, root):
        self.root = root
        self.report = os.path.join(ARGS.bin, "zelmora-report")
        self.db = os.path.join(root, "demo.db")
        self.ini = os.path.join(root, "IDPARAM.INI")
        self.users = os.path.join(root, "web-users")
        self.env = dict(os.environ, ZELMORA_SETTINGS=os.path.join(root, "settings.ini"), LC_ALL="C.UTF-8")
        self.run("demo-db", self.db, "--seed", "1", "--days", "60")
        with open(self.ini, "wb") as f:
            f.write(("[PARAM]\r\nCustName=Zelmora 示範店\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\n"
                     "IDMSG=%s\r\n" % self.db).encode("big5"))
        self.run("settings", "set", "SYS", "ID", "APID", "QN")
        # DEMO is the demo's manager; GHOST is no user of the suite.
        for user in ("DEMO", "GHOST"):
            self.run("web-user", "set", user, "--group", "ADMIN", "--users", self.users, stdin=PASSWORD + "\n")
        self.log = open(os.path.join(root, "server.log"), "w")
        self.servers = []
        # One server as installed, one whose sessions expire while a test waits.
        self.port = self.serve([])
        self.short_port = self.serve(["--session-minutes", str(SESSION_SECONDS / 60)])

    def serve(self, options):
        port = free_port()
        self.servers.append(subprocess.Popen(
            [os.path.join(ARGS.bin, "zelmora-web"), "--listen", "127.0.0.1:%d" % port, "--db", self.db,
             "--ini", self.ini, "--users", self.users, *options],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT))
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/login" % port, timeout=1)
                return port
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("zelmora-web did not start")

    def url(self, path, port=None):
        return "http://127.0.0.1:%d%s" % (port or self.port, path)

    def run(self, *args, stdin=None):
        done = subprocess.run([self.report, "--db", self.db, "--ini", self.ini, *args]
                              if args[0] in ("daily", "shift", "monthly-f", "monthly-h", "monthly-p")
                              else [self.report, *args],
                              input=(stdin or "").encode(), capture_output=True, env=self.env, check=True)
        return done.stdout

    def stop(self):
        for server in self.servers:
            server.terminate()
            server.wait(10)
        self.log.close()


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = ARGS.chromium
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--no-first-run", "--window-size=1280,900", "--lang=zh-TW"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(executable_path=ARGS.chromedriver), options=options)


def submit(driver, button):
    """Clicks the form's button and waits for the page the form leads to."""
    element = driver.find_element(By.CSS_SELECTOR, button)
    element.click()
    WebDriverWait(driver, 30).until(lambda _: gone(element))


def gone(element):
    """Whether the element left the document. Chromium may answer a node that
    is being torn down with a plain inspector error instead of a stale one."""
    try:
        element.is_enabled()
        return False
    except StaleElementReferenceException:
        return True
    except WebDriverException as error:
        if "does not belong to the document" in str(error) or "No node with given id" in str(error):
            return True
        raise


def csv_cells(data):
    """The non-empty cells of CSV bytes, trimmed, in order."""
    rows = csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""))
    return [cell.strip() for row in rows for cell in row if cell.strip()]


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelmora-web-")
        cls.site = Installation(cls.tmp)
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.site.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def sign_in(self, user="DEMO", password=PASSWORD, port=None):
        d = self.driver
        d.get(self.site.url("/login", port))
        d.find_element(By.NAME, "user").send_keys(user)
        d.find_element(By.NAME, "password").send_keys(password)
        submit(d, "form.signin button")

    def path(self):
        url = urllib.parse.urlsplit(self.driver.current_url)
        return url.path + ("?" + url.query if url.query else "")

    def page_cells(self):
        return [e.text.strip() for e in self.driver.find_elements(By.CSS_SELECTOR, "#report p.line, #report th, #report td")
                if e.text.strip()]

    def test_wrong_password_and_unknown_user_stay_on_sign_in(self):
        self.driver.delete_all_cookies()
        for user, password in (("DEMO", "wrong"), ("NOBODY", PASSWORD)):
            self.sign_in(user, password)
            self.assertEqual(self.path(), "/login")
            self.assertEqual(self.driver.find_element(By.ID, "message").text, "帳號或密碼錯誤")

    def test_suite_rights_are_checked_at_sign_in(self):
        self.driver.delete_all_cookies()
        self.sign_in("GHOST")
        self.assertEqual(self.path(), "/login")
        message = self.driver.find_element(By.ID, "message").text
        self.assertTrue(message and message != "帳號或密碼錯誤", message)

    def test_reports_show_the_batch_programs_figures(self):
        self.driver.delete_all_cookies()
        self.driver.get(self.site.url("/reports/daily?date=2024-05-30"))
        self.assertEqual(self.path(), "/login")
        self.sign_in()
        self.assertEqual(self.path(), "/")
        cases = [
            ("daily", "date=2024-05-30", ["daily", "--date", "2024/05/30"]),
            ("monthly-f", "from=2024-05-01&to=2024-05-31", ["monthly-f", "--from", "2024/05/01", "--to", "2024/05/31"]),
            ("monthly-h", "from=2024-05-01&to=2024-05-31", ["monthly-h", "--from", "2024/05/01", "--to", "2024/05/31"]),
            ("monthly-p", "from=2024-05-01&to=2024-05-31", ["monthly-p", "--from", "2024/05/01", "--to", "2024/05/31"]),
        ]
        for name, query, command in cases:
            with self.subTest(report=name):
                self.driver.get(self.site.url("/reports/%s?%s" % (name, query)))
                expected = csv_cells(self.site.run(*command, "--csv", "-"))
                self.assertGreater(len(expected), 5)
                self.assertEqual(self.page_cells(), expected)
                # The download links on the page give the batch program's bytes.
                for text, option in (("CSV", "--csv"), ("JSON", "--json")):
                    link = self.driver.find_element(By.LINK_TEXT, text).get_attribute("href")
                    self.assertEqual(self.download(link), self.site.run(*command, option, "-"))

        # The shift report through its form, as a user fills it in.
        self.driver.get(self.site.url("/reports/shift"))
        self.driver.find_element(By.NAME, "date").send_keys("2024/05/30")
        self.driver.find_element(By.NAME, "shift").send_keys("1")
        submit(self.driver, "form.query button")
        self.assertEqual(self.path(), "/reports/shift?date=2024%2F05%2F30&shift=1")
        self.assertEqual(self.driver.find_element(By.NAME, "date").get_attribute("value"), "2024/05/30")
        shown = self.driver.find_element(By.CSS_SELECTOR, "#report pre").text
        text = self.site.run("shift", "--date", "2024/05/30", "--shift", "1", "--text", "-").decode()

        def figures(t):  # the print time is the minute it was printed
            return [line.rstrip() for line in t.splitlines() if line.strip() and "印單時間" not in line]
        self.assertEqual([line.strip() for line in figures(shown)], [line.strip() for line in figures(text)])

    def download(self, href):
        cookie = "zelmora_session=" + self.driver.get_cookie("zelmora_session")["value"]
        request = urllib.request.Request(href, headers={"Cookie": cookie})
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.read()

    def test_bad_date_says_what_is_wrong(self):
        self.driver.delete_all_cookies()
        self.sign_in()
        self.driver.get(self.site.url("/reports/monthly-h?from=2024-05-31&to=2024-05-01"))
        self.assertIn("早於起日", self.driver.find_element(By.ID, "message").text)
        self.driver.get(self.site.url("/reports/daily?date=2023-01-01"))
        self.assertEqual(self.driver.find_element(By.ID, "message").text, "2023/01/01 沒有帳單資料")

    def test_expired_session_and_sign_out_lead_to_sign_in(self):
        self.driver.delete_all_cookies()
        short = self.site.short_port
        self.sign_in(port=short)
        self.driver.get(self.site.url("/reports/daily", short))
        self.assertEqual(self.path(), "/reports/daily")
        time.sleep(SESSION_SECONDS + 1)
        self.driver.get(self.site.url("/reports/daily", short))
        self.assertEqual(self.path(), "/login")

        self.sign_in()
        submit(self.driver, "form.signout button")
        self.assertEqual(self.path(), "/login")
        self.driver.get(self.site.url("/"))
        self.assertEqual(self.path(), "/login")

    def test_phone_and_desktop_without_sideways_scroll(self):
        self.driver.delete_all_cookies()
        self.sign_in()
        shots = [("phone", 375, 812, True), ("desktop", 1280, 900, False)]
        try:
            for name, width, height, mobile in shots:
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 2 if mobile else 1, "mobile": mobile})
                for report, query in (("daily", "date=2024-05-30"), ("monthly-p", "from=2024-05-01&to=2024-05-31"),
                                      ("shift", "date=2024-05-30&shift=1")):
                    with self.subTest(screen=name, report=report):
                        self.driver.get(self.site.url("/reports/%s?%s" % (report, query)))
                        overflow = self.driver.execute_script(
                            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
                        self.assertLessEqual(overflow, 0)
                        if report == "daily":
                            os.makedirs(ARGS.out, exist_ok=True)
                            self.assertTrue(self.driver.save_screenshot(
                                os.path.join(ARGS.out, "web-%s.png" % name)))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


@unittest.skipUnless(os.environ.get("ZELMORA_TEST_PG"), "no PostgreSQL test server (ZELMORA_TEST_PG)")
class ChainBrowserTest(unittest.TestCase):
    """zelmora-web on a chain's central database: two demo stores synced into
    the test server, a manager of one store and an office that sees all."""

    STORES = ("WB1", "WB2")

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelmora-web-chain-")
        cls.site = site = Installation(cls.tmp)
        cls.central = os.environ["ZELMORA_TEST_PG"]
        site.run("chain-init", "--central", cls.central)
        for seed, store in enumerate(cls.STORES, 1):
            db = os.path.join(cls.tmp, store + ".db")
            site.run("demo-db", db, "--seed", str(seed), "--days", "20", "--checks-per-day", "20")
            site.run("--db", db, "--ini", site.ini, "chain-sync", "--central", cls.central, "--store", store)
        # The office is a second manager of the suite, in the demo's menu database.
        with sqlite3.connect(site.db) as menu:
            menu.execute("INSERT INTO ID_User (UserID, UserName, UserPWD, GrpID) VALUES ('HQ', '總部', '', 'ADMIN')")
        site.run("web-user", "set", "DEMO", "--group", "ADMIN", "--stores", "WB1", "--users", site.users,
                 stdin=PASSWORD + "\n")
        site.run("web-user", "set", "HQ", "--group", "ADMIN", "--stores", "all", "--users", site.users,
                 stdin=PASSWORD + "\n")
        port = free_port()
        site.servers.append(subprocess.Popen(
            [os.path.join(ARGS.bin, "zelmora-web"), "--listen", "127.0.0.1:%d" % port, "--db", cls.central,
             "--ini", site.ini, "--menu-db", site.db, "--users", site.users],
            env=site.env, stdout=site.log, stderr=subprocess.STDOUT))
        cls.port = port
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/login" % port, timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.site.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def sign_in(self, user):
        d = self.driver
        d.delete_all_cookies()
        d.get(self.site.url("/login", self.port))
        d.find_element(By.NAME, "user").send_keys(user)
        d.find_element(By.NAME, "password").send_keys(PASSWORD)
        submit(d, "form.signin button")

    def store_options(self):
        return [o.get_attribute("value") for o in self.driver.find_elements(By.CSS_SELECTOR, "select[name=store] option")]

    def test_manager_of_one_store_sees_only_it(self):
        self.sign_in("DEMO")
        d = self.driver
        d.get(self.site.url("/reports/daily", self.port))
        self.assertEqual(self.store_options(), ["WB1"])
        d.find_element(By.NAME, "date").send_keys("2024/05/30")
        submit(d, "form.query button")
        shown = [e.text.strip() for e in d.find_elements(By.CSS_SELECTOR, "#report p.line, #report th, #report td")
                 if e.text.strip()]
        expected = csv_cells(self.site.run("--db", self.central, "--store", "WB1", "daily", "--date", "2024/05/30",
                                           "--csv", "-"))
        self.assertGreater(len(expected), 5)
        self.assertEqual(shown, expected)
        d.get(self.site.url("/reports/daily?date=2024-05-30&store=WB2", self.port))
        self.assertEqual(d.find_element(By.ID, "message").text, "沒有查看這家門市的權限")
        self.assertNotIn("WB2", d.page_source)

    def test_office_gets_the_chain_report(self):
        self.sign_in("HQ")
        d = self.driver
        d.get(self.site.url("/reports/monthly-h", self.port))
        options = self.store_options()
        self.assertEqual(options[0], "all")
        self.assertTrue({"WB1", "WB2"} <= set(options), options)
        d.find_element(By.NAME, "from").send_keys("2024/05/20")
        d.find_element(By.NAME, "to").send_keys("2024/05/30")
        submit(d, "form.query button")
        stores = [row.find_elements(By.TAG_NAME, "td")[0].text for row in
                  d.find_elements(By.CSS_SELECTOR, "#report tbody tr")]
        self.assertTrue({"WB1", "WB2"} <= set(stores), stores)
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "#report tfoot td").text, "總合計")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder of zelmora-web and zelmora-report")
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    ARGS, rest = parser.parse_known_args()
    for program in (ARGS.chromium, ARGS.chromedriver):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: run scripts/install-deps.sh" % program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
