#!/usr/bin/env python3
"""A board floods Harbelin, running in an 80x25 tmux pane, over a pty, a raw TCP line and a
telnet call of the built-in modem, with 64 MiB of text (79-character lines) and of ANSI art (the
corpus' files, BEL bytes taken out, repeated).

  flood.py speed BUILD   MB/s and CPU-s/MiB of each flood, beside a plain reader (`head -c`,
                         which draws nothing) taking the same flood from the same kind of pty
  flood.py keys BUILD    keys typed into the pane at random moments during the flood, the board
                         timestamping what arrives: typed keys and Esc (key to its byte on the
                         board's side), Alt-H (to the "+++" on a pty or TCP line, which cannot
                         be hung up, and to the closed connection on a telnet call), Alt-X and
                         Y (to the program's exit, on telnet calls: elsewhere the carrier stays
                         and the hang-up waits its 3 s)
  flood.py idle BUILD    Harbelin on a silent TCP line: its CPU share and wake-ups a second

Each result is a line `NAME  value  limit  ratio` (ratio value / limit) on standard output; the
details go to standard error. Environment: FLOOD_MIB (64), FLOOD_LINES ("pty tcp telnet"),
FLOOD_STREAMS ("text ansi"), HARBELIN_ANSI_CORPUS (the build's, as CMakeCache.txt names it),
FLOOD_REPEAT (3: Alt-H and Alt-X runs per case), FLOOD_IDLE_SECONDS (10). Needs tmux 3.2 or
later. Not part of ctest.
"""
import os
import pty
import random
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty

MIB = int(os.environ.get("FLOOD_MIB", "64"))
LINES = os.environ.get("FLOOD_LINES", "pty tcp telnet").split()
STREAMS = os.environ.get("FLOOD_STREAMS", "text ansi").split()
REPEAT = int(os.environ.get("FLOOD_REPEAT", "3"))
MARKER = b"HARBELIN-FLOOD-END-%d" % os.getpid()
IDLE_SECONDS = float(os.environ.get("FLOOD_IDLE_SECONDS", "10"))
KEY_LIMIT_MS, COMMAND_LIMIT_MS, CPU_LIMIT = 5.0, 50.0, 0.010
IDLE_CPU_LIMIT, IDLE_WAKEUP_LIMIT = 0.01, 2.0


def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def result(name, value, limit):
    print(f"{name:<28} {value:10.4f} {limit:10.4f} {value / limit:7.2f}", flush=True)


def detail(text):
    print(text, file=sys.stderr, flush=True)


# ---- the streams ------------------------------------------------------------------------------

def make_text(size):
    text = b"The quick brown fox jumps over the lazy dog; pack my box with five dozen " * 2
    lines = [b"%08d %s\r\n" % (i, text[i % 71:i % 71 + 70]) for i in range(size // 81)]
    return b"".join(lines)


def corpus_of(build):
    if "HARBELIN_ANSI_CORPUS" in os.environ:
        return os.environ["HARBELIN_ANSI_CORPUS"]
    for line in open(os.path.join(build, "CMakeCache.txt")):
        if line.startswith("HARBELIN_ANSI_CORPUS:"):
            return line.split("=", 1)[1].strip()
    return ""


def make_ansi(size, corpus):
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(corpus) for f in fs
                   if f.lower().endswith((".ans", ".ice", ".asc", ".diz")))
    one = b"".join(open(f, "rb").read() for f in files).replace(b"\a", b"")
    if not one:
        return None
    # Whole passes, and whatever sequence the art left open ended (CAN, ST, a reset): keys typed
    # after a flood that stopped inside a sequence would go to the line as its next bytes.
    return one * (size // len(one) + 1) + b"\x18\x1b\\\x1bc\x1b[0m\x1b[2J\x1b[1;1H"


def with_ending(data):
    return data + MARKER + b"\r\n"


# ---- the board --------------------------------------------------------------------------------

class Board:
    """The far side, in a process of its own: each "~" from the line starts the flood; the bytes
    of interest that arrive (lowercase letters, a lone ESC, "+") and the end of the connection
    are reported with their time, as lines on a pipe."""

    def __init__(self, line, data):
        self.line, self.events, self.lock = line, [], threading.Condition()
        if line == "telnet":
            data = data.replace(b"\xff", b"\xff\xff")
        if line == "pty":
            master, slave = pty.openpty()
            tty.setraw(slave)
            self.address, self.keep = os.ttyname(slave), slave
            connect = lambda: master  # noqa: E731
        else:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.address, self.keep = "127.0.0.1:%d" % listener.getsockname()[1], None
            connect = lambda: listener.accept()[0].detach()  # noqa: E731
        out, into = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            os.close(out)
            try:
                self._serve(connect(), data, into)
            finally:
                os._exit(0)
        os.close(into)
        if line == "pty":
            os.close(master)
        threading.Thread(target=self._collect, args=(os.fdopen(out),), daemon=True).start()

    def _serve(self, fd, data, report):
        def say(*words):
            os.write(report, (" ".join(str(w) for w in words) + "\n").encode())
        view, sent = memoryview(data), len(data)
        os.set_blocking(fd, False)
        while True:
            want = select.POLLIN | (select.POLLOUT if sent < len(data) else 0)
            poller = select.poll()
            poller.register(fd, want)
            poller.poll()
            if sent < len(data):
                try:
                    sent += os.write(fd, view[sent:sent + 65536])
                except BlockingIOError:
                    pass
                except OSError:  # the line hung up
                    say("eof", now())
                    return
                if sent == len(data):
                    say("sent", now())
            try:
                got = os.read(fd, 4096)
            except BlockingIOError:
                continue
            except OSError:
                got = b""
            t = now()
            if not got:
                say("eof", t)
                return
            for i, b in enumerate(got):
                if b == ord("~") and sent == len(data):
                    sent = 0
                    say("start", now())
                elif 0x61 <= b <= 0x7A or b == ord("+") or (
                        b == 27 and got[i + 1:i + 2] != b"["):  # ESC [ answers a query
                    say("key", b, t)

    def _collect(self, stream):
        for text in stream:
            with self.lock:
                self.events.append(text.split())
                self.lock.notify_all()

    def wait(self, kind, after=0, timeout=60.0):
        """The time of the first event of kind at or after index after; its index too."""
        deadline = now() + timeout
        with self.lock:
            while True:
                for i in range(after, len(self.events)):
                    if self.events[i][0] == kind:
                        return float(self.events[i][-1]), i
                if not self.lock.wait(max(0.0, deadline - now())) and now() >= deadline:
                    return None, len(self.events)

    def mark(self):
        with self.lock:
            return len(self.events)

    def arrivals(self):
        with self.lock:
            return [(int(e[1]), float(e[2])) for e in self.events if e[0] == "key"]

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        if self.keep is not None:
            os.close(self.keep)


# ---- the pane ---------------------------------------------------------------------------------

class Pane:
    """Harbelin in a detached 80x25 pane of a private tmux server, keys sent through a control
    client (no process started per key)."""
    count = 0

    def __init__(self, harbelin, work, com2):
        Pane.count += 1
        self.socket = "harbelin-flood-%d-%d" % (os.getpid(), Pane.count)
        self.tmux(["-f", "/dev/null", "new-session", "-d", "-s", "s", "-x", "80", "-y", "25",
                   f"cd '{work}' && exec env HARBELIN_COM2='{com2}' '{harbelin}'"])
        self.pid = int(self.tmux(["display-message", "-p", "#{pane_pid}"]))
        self.server = int(self.tmux(["display-message", "-p", "#{pid}"]))
        self.control = subprocess.Popen(
            ["tmux", "-L", self.socket, "-C", "attach-session", "-t", "s", "-f", "no-output"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.exit_fd = os.pidfd_open(self.pid)

    def tmux(self, args):
        return subprocess.run(["tmux", "-L", self.socket] + args, capture_output=True,
                              text=True).stdout.strip()

    def screen(self):
        return self.tmux(["capture-pane", "-p"])

    def keys(self, *keys):
        """Sends keys (tmux key names, or text with literal=True); the moment it did."""
        line = "send-keys -t s " + " ".join(keys) + "\n"
        t = now()
        self.control.stdin.write(line.encode())
        self.control.stdin.flush()
        return t

    def text(self, text):
        return self.keys("-l", "'" + text + "'")

    def wait_for(self, text, seconds):
        deadline = now() + seconds
        while now() < deadline:
            if text in self.screen():
                return True
            time.sleep(0.01)
        return False

    def exit_time(self, seconds):
        return now() if select.select([self.exit_fd], [], [], seconds)[0] else None

    def close(self):
        self.tmux(["kill-server"])
        self.control.wait()
        os.close(self.exit_fd)


def cpu_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            pass
    return total / 1e9


def start(harbelin, work, line, board):
    """Harbelin on the board's line, at the terminal (through the modem's call for telnet)."""
    pane = Pane(harbelin, work, board.address if line == "pty" else
                "tcp:" + board.address if line == "tcp" else "modem")
    for i in range(150):
        screen = pane.screen()
        if "Sending initialization string" in screen:
            break
        if "Save these changes?" in screen:  # the first run's setup: keep its defaults
            pane.keys("y")
        elif "[Setup]" in screen:
            pane.keys("x")
        elif i % 10 == 5:  # any key leaves the splash
            pane.keys("Space")
        time.sleep(0.1)
    time.sleep(0.5)
    if line == "telnet":
        pane.text("ATDT " + board.address)
        pane.keys("Enter")
        if not pane.wait_for("CONNECT", 15):
            pane.close()
            raise RuntimeError("the modem did not connect")
        time.sleep(0.5)
    return pane


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p / 100 * len(values)))]


# ---- the measurements -------------------------------------------------------------------------

def speed(harbelin, work, line, stream, data):
    data = with_ending(data)
    board = Board(line, data)
    pane = start(harbelin, work, line, board)
    try:
        c0, s0 = cpu_seconds(pane.pid), cpu_seconds(pane.server)
        pane.text("~")
        begun, _ = board.wait("start")
        if begun is None or not pane.wait_for(MARKER.decode(), 60 + len(data) / 1e6):
            detail(f"{stream} {line}: did not finish")
            return
        end = now()
        c1, s1 = cpu_seconds(pane.pid), cpu_seconds(pane.server)
    finally:
        pane.close()
        board.close()
    mib, wall = len(data) / 2**20, end - begun
    detail(f"  {stream:5} {line:7} harbelin {len(data) / 1e6 / wall:6.1f} MB/s "
          f"{(c1 - c0) / mib:.4f} CPU-s/MiB (tmux {(s1 - s0) / mib:.4f})")
    return len(data) / 1e6 / wall, (c1 - c0) / mib


def reader_speed(stream, data):
    """The pty's own limit: the same board and kind of pty, read by a program that draws
    nothing."""
    board = Board("pty", data)
    fd = os.open(board.address, os.O_RDWR)
    reader = subprocess.Popen(["head", "-c", str(len(data))], stdin=fd,
                              stdout=subprocess.DEVNULL)
    os.write(fd, b"~")
    os.close(fd)
    _, _, usage = os.wait4(reader.pid, 0)
    end = now()
    begun, _ = board.wait("start")
    board.close()
    mib = len(data) / 2**20
    cpu = usage.ru_utime + usage.ru_stime
    detail(f"  {stream:5} pty     reader   {len(data) / 1e6 / (end - begun):6.1f} MB/s "
           f"{cpu / mib:.4f} CPU-s/MiB")
    return len(data) / 1e6 / (end - begun), cpu / mib


def typed(pane, board, keys, gap):
    """Floods once and types keys (tmux key names, each with the byte it sends) at random gaps
    meanwhile; the delays in ms from each key to its byte on the board's side."""
    mark = board.mark()
    pane.text("~")
    _, mark = board.wait("start", mark)
    sent = []
    while board.wait("sent", mark, timeout=0.0)[0] is None:
        key, byte = random.choice(keys)
        sent.append((byte, pane.keys(key)))
        time.sleep(random.uniform(*gap))
    time.sleep(0.3)
    arrived, delays = board.arrivals(), []
    for byte, t in sent:
        match = next((a for a in arrived if a[0] == byte and a[1] >= t), None)
        if match is not None:
            arrived.remove(match)
            delays.append((match[1] - t) * 1000)
    if len(delays) < len(sent):
        detail(f"  {len(sent) - len(delays)} of {len(sent)} keys never arrived")
    return delays


def command(harbelin, work, line, data, key):
    """One Alt-H or Alt-X at a random moment of a flood: ms to its effect, or None."""
    board = Board(line, data)
    pane = start(harbelin, work, line, board)
    try:
        pane.text("~")
        board.wait("start")
        time.sleep(random.uniform(0.05, 0.4))
        if key == "M-x":
            t = pane.keys("M-x", "y")
            end = pane.exit_time(10)
        else:
            t = pane.keys("M-h")
            if line == "telnet":
                end, _ = board.wait("eof", timeout=10)
            else:
                end = next((a[1] for a in board.arrivals() if a[0] == ord("+") and a[1] >= t),
                           None)
                for _ in range(100):
                    if end is not None:
                        break
                    time.sleep(0.05)
                    end = next((a[1] for a in board.arrivals()
                                if a[0] == ord("+") and a[1] >= t), None)
        return None if end is None else (end - t) * 1000
    finally:
        pane.close()
        board.close()


def summary(name, delays, limit, p=99):
    if not delays:
        detail(f"  {name}: nothing measured")
        return
    detail(f"  {name}: {len(delays)} keys, p50 {percentile(delays, 50):.2f} ms, "
          f"p99 {percentile(delays, 99):.2f} ms, worst {max(delays):.2f} ms")
    result(name, percentile(delays, p), limit)


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        for text in open(f"/proc/{pid}/task/{task}/status"):
            if text.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(text.split()[1])
    return total


def idle(harbelin, work):
    """Harbelin on a silent TCP line: its CPU share and its wake-ups a second."""
    board = Board("tcp", b"")
    pane = start(harbelin, work, "tcp", board)
    try:
        time.sleep(1)
        c0, w0 = cpu_seconds(pane.pid), switches(pane.pid)
        time.sleep(IDLE_SECONDS)
        c1, w1 = cpu_seconds(pane.pid), switches(pane.pid)
    finally:
        pane.close()
        board.close()
    result("idle-cpu-share", (c1 - c0) / IDLE_SECONDS, IDLE_CPU_LIMIT)
    result("idle-wakeups-per-s", (w1 - w0) / IDLE_SECONDS, IDLE_WAKEUP_LIMIT)


def speeds(harbelin, work, stream, data):
    reader, _ = reader_speed(stream, data)
    for line in LINES:
        got = speed(harbelin, work, line, stream, data)
        if got and line == "pty":
            result(f"flood-{stream}-pty-mbs", got[0], reader)
        if got:
            result(f"cpu-{stream}-{line}", got[1], CPU_LIMIT)


def keys(harbelin, work, stream, data):
    letters = [(c, ord(c)) for c in "abcdefghijklmnopqrstuvwxyz"]
    for line in LINES:
        board = Board(line, data)
        pane = start(harbelin, work, line, board)
        try:
            summary(f"key-{stream}-{line}", typed(pane, board, letters, (0.001, 0.01)),
                    KEY_LIMIT_MS)
            summary(f"esc-{stream}-{line}", typed(pane, board, [("Escape", 27)], (0.06, 0.12)),
                    COMMAND_LIMIT_MS, 100)
        finally:
            pane.close()
            board.close()
        for key, name in (("M-h", "alt-h"), ("M-x", "alt-x")):
            if key == "M-x" and line != "telnet":
                continue
            delays = [command(harbelin, work, line, data, key) for _ in range(REPEAT)]
            summary(f"{name}-{stream}-{line}", [d for d in delays if d is not None],
                    COMMAND_LIMIT_MS, 100)


def main():
    mode, build = sys.argv[1], sys.argv[2]
    harbelin = os.path.abspath(os.path.join(build, "harbelin"))
    if not os.access(harbelin, os.X_OK) or shutil.which("tmux") is None:
        sys.exit(f"needs {harbelin} (build the harbelin target) and tmux")
    work = tempfile.mkdtemp(prefix="harbelin-flood-")
    random.seed(1)
    try:
        if mode == "idle":
            idle(harbelin, work)
            return
        corpus = corpus_of(build)
        for stream in STREAMS:
            data = make_text(MIB << 20) if stream == "text" else make_ansi(MIB << 20, corpus)
            if data is None:
                detail(f"{stream}: no ANSI art under {corpus}, skipped")
            elif mode == "speed":
                speeds(harbelin, work, stream, data)
            else:
                keys(harbelin, work, stream, data)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
