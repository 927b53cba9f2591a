#!/usr/bin/env python3
"""Bounded load test of vidora-server on loopback: slow clients and huge bodies.

    bench/server/slow_clients.py [--build DIR] [--seconds S] [--after S] [--shape NAME ...]

Starts the server (a fresh data folder, a free loopback port) once per shape and reports:

  slow     SLOW connections (two thirds send their headers one byte every few seconds, one
           third a form body) from 127.0.0.2 and on, kept at that number for S seconds (a
           connection the server closes is opened again), while 127.0.0.1 asks for the film
           list twice a second: probe latency (p50, p99, max, unanswered within 5 s) and how
           many slow connections the server closed.
  uploads  100 uploads of 27 MB at once without an account ("soundsave" with an unknown name):
           the server's peak resident memory and its resident memory S seconds after.
  forms    40 form posts of 20 MB at once: peak and after, as above.

Everything goes to loopback only; every count and every wait is bounded.
"""
import argparse
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Server:
    def __init__(self, build):
        self.work = tempfile.TemporaryDirectory()
        binary = os.path.join(build, "server", "vidora-server")
        self.proc = subprocess.Popen(
            [binary, "--port", "0", "--data", os.path.join(self.work.name, "data")],
            stdout=subprocess.PIPE, stderr=open(os.path.join(self.work.name, "log"), "w"), text=True)
        line = self.proc.stdout.readline()
        match = re.search(r"http://([0-9.]+):([0-9]+)", line)
        if not match:
            raise SystemExit("slow_clients: the server did not start: " + line)
        self.port = int(match.group(2))

    def memory(self):
        fields = {}
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return int(fields["VmHWM"].split()[0]) // 1024, int(fields["VmRSS"].split()[0]) // 1024

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        self.work.cleanup()


def connect(port, source="127.0.0.1", timeout=5.0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(timeout)
    sock.bind((source, 0))
    sock.connect(("127.0.0.1", port))
    return sock


def film_list(port):
    body = b"action=filmbrowser"
    request = (b"POST /scripts/data.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
               b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s"
               % (len(body), body))
    started = time.monotonic()
    try:
        with connect(port, timeout=5.0) as sock:
            sock.sendall(request)
            reply = b""
            while b'"success":true' not in reply:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                reply += chunk
        return time.monotonic() - started if b'"success":true' in reply else None
    except OSError:
        return None


class Trickler:
    """One slow connection: headers or a body, one byte per tick."""

    def __init__(self, port, source, body):
        self.port, self.source, self.body = port, source, body
        self.open()

    def open(self):
        self.sock = connect(self.port, self.source, timeout=2.0)
        self.sock.setblocking(False)
        if self.body:
            self.sock.send(b"POST /scripts/data.php HTTP/1.1\r\nHost: x\r\n"
                           b"Content-Type: application/x-www-form-urlencoded\r\n"
                           b"Content-Length: 100000\r\n\r\naction=")
        else:
            self.sock.send(b"POST /scripts/data.php HTTP/1.1\r\n")

    def tick(self):
        """Sends one byte; False when the server has closed the connection."""
        try:
            data = self.sock.recv(4096)
            if data == b"" or data:
                return False
        except BlockingIOError:
            pass
        except OSError:
            return False
        try:
            self.sock.send(b"a" if self.body else b"X")
            return True
        except OSError:
            return False


def slow(args):
    server = Server(args.build)
    tricklers, closed = [], 0
    sources = [f"127.0.0.{2 + i % 50}" for i in range(args.slow)]
    try:
        for i, source in enumerate(sources):
            tricklers.append(Trickler(server.port, source, body=(i % 3 == 2)))
        latencies, missed = [], 0
        end = time.monotonic() + args.seconds
        next_tick = 0.0
        while time.monotonic() < end:
            if time.monotonic() >= next_tick:
                next_tick = time.monotonic() + 2.0
                for i, t in enumerate(tricklers):
                    if not t.tick():
                        closed += 1
                        t.sock.close()
                        try:
                            t.open()
                        except OSError:
                            pass
            latency = film_list(server.port)
            if latency is None:
                missed += 1
            else:
                latencies.append(latency)
            time.sleep(0.5)
        still_open = sum(1 for t in tricklers if t.tick())
        probes = len(latencies) + missed
        latencies.sort()
        if latencies:
            p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
            print(f"slow: {args.slow} slow connections for {args.seconds} s: {probes} probes, "
                  f"{missed} unanswered within 5 s, p50 {statistics.median(latencies) * 1000:.1f} ms, "
                  f"p99 {p99 * 1000:.1f} ms, max {latencies[-1] * 1000:.1f} ms, within 1 s: "
                  f"{sum(1 for l in latencies if l <= 1.0)}/{probes}")
        else:
            print(f"slow: {args.slow} slow connections for {args.seconds} s: 0 of {probes} probes answered")
        print(f"slow: the server closed {closed} slow connections; {still_open} of the last "
              f"{len(tricklers)} still open at the end")
    finally:
        for t in tricklers:
            t.sock.close()
        server.stop()


def post_all(port, count, head, size):
    replies = [0]
    lock = threading.Lock()
    chunk = b"x" * (1 << 20)

    def one():
        try:
            with connect(port, timeout=30.0) as sock:
                sock.sendall(head % size)
                left = size
                try:
                    while left:
                        n = sock.send(chunk[:min(left, len(chunk))])
                        left -= n
                except OSError:
                    pass  # refused early and closed: the reply may still be there
                data = b""
                try:
                    while b"success" not in data:
                        part = sock.recv(65536)
                        if not part:
                            break
                        data += part
                except OSError:
                    pass
                if b"success" in data:
                    with lock:
                        replies[0] += 1
        except OSError:
            pass

    threads = [threading.Thread(target=one) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    return replies[0]


def memory_shape(args, name, count, head, size):
    server = Server(args.build)
    try:
        base = server.memory()[1]
        started = time.monotonic()
        replies = post_all(server.port, count, head, size)
        took = time.monotonic() - started
        peak, _ = server.memory()
        time.sleep(args.after)
        _, after = server.memory()
        print(f"{name}: {count} x {size // 1000000} MB, {replies} replies in {took:.1f} s: resident "
              f"{base} MB before, peak {peak} MB, {after} MB {args.after} s after")
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--slow", type=int, default=300)
    parser.add_argument("--after", type=int, default=30)
    parser.add_argument("--shape", nargs="*", default=["slow", "uploads", "forms"])
    args = parser.parse_args()
    args.seconds = min(args.seconds, 120)
    args.slow = min(args.slow, 1000)
    args.after = min(args.after, 120)
    for shape in args.shape:
        if shape == "slow":
            slow(args)
        elif shape == "uploads":
            memory_shape(args, "uploads", 100,
                         b"POST /scripts/data.php?action=soundsave&name=nobody&password=x&catID=4 HTTP/1.1\r\n"
                         b"Host: x\r\nContent-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n",
                         27000000)
        elif shape == "forms":
            memory_shape(args, "forms", 40,
                         b"POST /scripts/data.php HTTP/1.1\r\nHost: x\r\n"
                         b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n",
                         20000000)
        else:
            sys.exit(f"slow_clients: unknown shape {shape}")


if __name__ == "__main__":
    main()
