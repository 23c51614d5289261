#!/usr/bin/env python3
"""The server's processor time for one page, two builds side by side.

Each program runs on a copy of its own install directory (the shipped data
of its source tree) with 20 firms, in a session entered from the log-in
page, and is asked for the firm list page (its links and forms) in turns:
a batch of requests to one, then to the other, round after round, so that
whatever else the machine does weighs on both alike.  The processor time
of each server is read from outside, from the kernel's count of its
threads' time on a processor (/proc/<pid>/task/*/schedstat), before and
after each batch.  With --callgrind each runs under callgrind instead and
the instructions of the same requests are counted (no noise, slower).

    bench/bench_page_cost.py BEFORE_PROGRAM BEFORE_DATA AFTER_PROGRAM AFTER_DATA
        [--rounds 20] [--requests 200] [--cpu N] [--callgrind]

For example, the commit before a change and the change, both optimised
(bench/README):

    bench/bench_page_cost.py /tmp/old/build-bench/kalmitor /tmp/old/data \\
        build-bench/kalmitor data
"""
import argparse
import glob
import http.client
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def request(port, method, path, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, data


def user_system(pid):
    """User and system processor seconds of the process so far."""
    with open("/proc/%d/stat" % pid) as h:
        fields = h.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


def cpu_ns(pid):
    total = 0
    for f in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(f) as h:
                total += int(h.read().split()[0])
        except OSError:
            pass
    return total


class Server:
    def __init__(self, name, program, data, work, callgrind, cpu):
        self.name = name
        self.dir = os.path.join(work, name)
        shutil.copytree(data, self.dir)
        with open(os.path.join(self.dir, "dat", "Firmy.dat"), "wb") as f:
            f.write(b"KALMITOR 1.0 http://kalmitor.example/\r\n")
            for i in range(1, 21):
                f.write((" %d 'Firma numer %d' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 0 1700000000 0\r\n" % (i, i)).encode())
        self.port = free_port()
        self.callgrind_out = os.path.join(work, name + ".callgrind")
        command = [program, "HttpHost=127.0.0.1", "HttpPort=%d" % self.port, "Install_Dir=" + self.dir + "/"]
        if callgrind:
            command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                       "--callgrind-out-file=" + self.callgrind_out] + command
        if cpu is not None:
            command = ["taskset", "-c", str(cpu)] + command
        self.log = open(os.path.join(work, name + ".log"), "wb")
        self.proc = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(1200):
            try:
                socket.create_connection(("127.0.0.1", self.port), 1).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            sys.exit("bench_page_cost: %s does not listen" % name)
        status, body = request(self.port, "POST", "/login.htm", "sess_code=&action=Rozpocznij%20prac%EA")
        m = re.search(rb"sess_code=([0-9a-f]{32})", body)
        if not m:
            sys.exit("bench_page_cost: %s gave no session (%d)" % (name, status))
        self.path = "/Firmy.htm?n_10=&sess_code=" + m.group(1).decode()
        self.bytes = len(request(self.port, "GET", self.path)[1])

    def batch(self, n):
        for _ in range(n):
            status, _ = request(self.port, "GET", self.path)
            if status != 200:
                sys.exit("bench_page_cost: %s answered %d" % (self.name, status))

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def callgrind_count(server, n):
    subprocess.run(["callgrind_control", "-i", "on", str(server.proc.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server.batch(n)
    subprocess.run(["callgrind_control", "-i", "off", str(server.proc.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["callgrind_control", "-d", str(server.proc.pid)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    total = 0
    for f in glob.glob(server.callgrind_out + "*"):
        with open(f) as h:
            for line in h:
                if line.startswith("totals:"):
                    total += int(line.split()[1])
        os.remove(f)
    return total


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("before_program")
    ap.add_argument("before_data")
    ap.add_argument("after_program")
    ap.add_argument("after_data")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--requests", type=int, default=200)
    ap.add_argument("--callgrind", action="store_true")
    ap.add_argument("--cpu", type=int, help="both servers on this processor only")
    a = ap.parse_args()

    work = tempfile.mkdtemp(prefix="kal_page_cost_")
    servers = []
    try:
        servers = [Server("before", a.before_program, a.before_data, work, a.callgrind, a.cpu),
                   Server("after", a.after_program, a.after_data, work, a.callgrind, a.cpu)]
        # The start-up backup and the first pages out of the way.
        time.sleep(2)
        for s in servers:
            s.batch(20 if not a.callgrind else 3)
        if a.callgrind:
            n = max(1, a.requests // 10)
            counts = [callgrind_count(s, n) / n for s in servers]
            for s, c in zip(servers, counts):
                print("%-6s %7d bytes  %12.0f instructions a page" % (s.name, s.bytes, c))
            print("after/before: %.3f" % (counts[1] / counts[0]))
            return
        per = {s.name: [] for s in servers}
        ratios = []
        start = {s.name: user_system(s.proc.pid) for s in servers}
        for r in range(a.rounds):
            order = servers if r % 2 == 0 else servers[::-1]
            got = {}
            for s in order:
                t0 = cpu_ns(s.proc.pid)
                s.batch(a.requests)
                got[s.name] = (cpu_ns(s.proc.pid) - t0) / a.requests / 1000.0
                per[s.name].append(got[s.name])
            ratios.append(got["after"] / got["before"])
        for s in servers:
            v = per[s.name]
            user, system = (now - then for now, then in zip(user_system(s.proc.pid), start[s.name]))
            pages = a.rounds * a.requests
            print("%-6s %7d bytes  %8.1f us a page (median of %d rounds of %d; %.1f to %.1f), "
                  "user %.1f + system %.1f us" % (s.name, s.bytes, statistics.median(v), a.rounds, a.requests,
                                                  min(v), max(v), user * 1e6 / pages, system * 1e6 / pages))
        print("after/before: %.3f (median of the rounds' ratios; %.3f to %.3f), of the sums %.3f" %
              (statistics.median(ratios), min(ratios), max(ratios), sum(per["after"]) / sum(per["before"])))
    finally:
        for s in servers:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
