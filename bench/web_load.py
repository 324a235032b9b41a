#!/usr/bin/python3
"""Load on zelmora-web: CLIENTS browsers, each signed in and on a loopback
address of its own (as phones would be), ask for daily pages (four in five)
and monthly pages of the demo database for SECONDS, over kept-alive
connections. Prints requests a second, median and 99th-percentile latency,
errors, and the server's memory before and after.
    /usr/bin/python3 bench/web_load.py --bin build/cli [--clients 50] [--seconds 60] [--keep-reports 10]
"""
import argparse
import http.client
import os
import random
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PASSWORD = "bench password"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def sign_in(port, source):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
    conn.request("GET", "/login")
    answer = conn.getresponse()
    page = answer.read().decode()
    form_cookie = answer.getheader("Set-Cookie").split(";")[0]
    token = re.search(r'name="form_token" value="([^"]+)"', page).group(1)
    body = urllib.parse.urlencode({"user": "DEMO", "password": PASSWORD, "form_token": token})
    conn.request("POST", "/login", body, {"Cookie": form_cookie, "Content-Type": "application/x-www-form-urlencoded"})
    answer = conn.getresponse()
    answer.read()
    session = [c for c in answer.headers.get_all("Set-Cookie") if c.startswith("zelmora_session=")][0]
    return conn, session.split(";")[0]


def client(port, source, ready, clock, results, lock, seed):
    rng = random.Random(seed)
    conn, cookie = sign_in(port, source)
    ready.wait()
    # The server closes a connection left idle while the others signed in.
    conn.close()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
    deadline = clock["deadline"]
    latencies, daily, errors, kinds = [], 0, 0, {}
    while time.monotonic() < deadline:
        if rng.random() < 0.8:
            path = "/reports/daily?date=2024-05-%02d" % rng.randint(1, 31)
            daily += 1
        else:
            month = rng.choice([(3, 31), (4, 30), (5, 31)])
            path = "/reports/monthly-%s?from=2024-%02d-01&to=2024-%02d-%02d" % (
                rng.choice("fhp"), month[0], month[0], month[1])
        start = time.monotonic()
        try:
            conn.request("GET", path, headers={"Cookie": cookie})
            answer = conn.getresponse()
            answer.read()
            if answer.status != 200:
                errors += 1
                kinds["status %d" % answer.status] = kinds.get("status %d" % answer.status, 0) + 1
        except (OSError, http.client.HTTPException) as e:
            errors += 1
            kinds[type(e).__name__] = kinds.get(type(e).__name__, 0) + 1
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
        latencies.append(time.monotonic() - start)
    with lock:
        results["latencies"].extend(latencies)
        results["daily"] += daily
        results["errors"] += errors
        for kind, count in kinds.items():
            results["kinds"][kind] = results["kinds"].get(kind, 0) + count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder of zelmora-web and zelmora-report")
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--keep-reports", default="10", help="zelmora-web --keep-reports")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="zelmora-web-bench-")
    report = os.path.join(args.bin, "zelmora-report")
    env = dict(os.environ, ZELMORA_SETTINGS=os.path.join(root, "settings.ini"), LC_ALL="C.UTF-8")
    db, ini, users = (os.path.join(root, n) for n in ("demo.db", "IDPARAM.INI", "web-users"))
    subprocess.run([report, "demo-db", db, "--seed", "1"], env=env, check=True, capture_output=True)
    with open(ini, "wb") as f:
        f.write(("[PARAM]\r\nCustName=Bench\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\n").encode("big5"))
    subprocess.run([report, "settings", "set", "SYS", "ID", "APID", "QN"], env=env, check=True)
    subprocess.run([report, "web-user", "set", "DEMO", "--group", "ADMIN", "--users", users],
                   input=(PASSWORD + "\n").encode(), env=env, check=True)
    port = free_port()
    server = subprocess.Popen([os.path.join(args.bin, "zelmora-web"), "--listen", "127.0.0.1:%d" % port,
                               "--db", db, "--ini", ini, "--users", users, "--keep-reports", args.keep_reports],
                              env=env, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), 1).close()
                break
            except OSError:
                time.sleep(0.1)
        # Requests of each kind on several connections at once first, so that
        # every report worker has built both and "before" is the running server's memory.
        conn, cookie = sign_in(port, "127.0.0.1")

        def warm(day):
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            for path in ("/reports/daily?date=2024-05-%02d" % day, "/reports/monthly-h?from=2024-04-%02d&to=2024-05-31" % day):
                c.request("GET", path, headers={"Cookie": cookie})
                c.getresponse().read()
            c.close()
        warmers = [threading.Thread(target=warm, args=(day,)) for day in range(1, 9)]
        for t in warmers:
            t.start()
        for t in warmers:
            t.join()
        conn.close()
        before = rss_kb(server.pid)

        results = {"latencies": [], "daily": 0, "errors": 0, "kinds": {}}
        lock = threading.Lock()
        # Every client signs in (Argon2id, two at a time) before the clock starts.
        clock = {}

        def start_clock():
            clock["started"] = time.monotonic()
            clock["deadline"] = clock["started"] + args.seconds
        ready = threading.Barrier(args.clients + 1, action=start_clock)
        threads = [threading.Thread(target=client, args=(port, "127.0.1.%d" % (i + 1), ready, clock, results, lock, i))
                   for i in range(args.clients)]
        for t in threads:
            t.start()
        ready.wait()
        for t in threads:
            t.join()
        elapsed = time.monotonic() - clock["started"]
        after = rss_kb(server.pid)
    finally:
        server.terminate()
        server.wait(10)

    lat = sorted(results["latencies"])
    total = len(lat)
    p99 = lat[min(total - 1, int(total * 0.99))] if total else 0
    print("clients %d, %.0f s, keep-reports %s s" % (args.clients, elapsed, args.keep_reports))
    print("requests %d: %.1f/s, daily pages %.1f/s" % (total, total / elapsed, results["daily"] / elapsed))
    print("latency median %.1f ms, 99th percentile %.1f ms, longest %.1f ms" % (
        statistics.median(lat) * 1000 if lat else 0, p99 * 1000, (lat[-1] if lat else 0) * 1000))
    print("errors %d %s" % (results["errors"], results["kinds"] or ""))
    print("server memory (RSS) before %d KiB, after %d KiB" % (before, after))
    return 0 if results["errors"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
