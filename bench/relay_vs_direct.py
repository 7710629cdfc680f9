#!/usr/bin/env python3
"""Transfers through Harbelin's relay against the same lrzsz programs talking directly.

Each case moves one file of random bytes (20 MB for ZModem; 2 MB for YModem, which waits for
an answer to each 1K block and so goes far slower on any line) between a board (lrzsz on one end of a socat pty
pair) and the user's side, twice a round: directly (the user's side is the same batch file, run
on the other end of a second pty pair made the same way) and through Harbelin (in an 80x25 tmux
pane, HARBELIN_COM2 the other end of its pair, running the batch file as the user would: the
board's ZModem header starts zdown.bat, PgDn starts ydown.bat, PgUp the upload batch files).
The two alternate (direct first in odd rounds, the relay first in even ones), so that a busy
machine weighs on both alike, and the medians are shown. A rate is the file's size in 10^6
bytes over the time from the moment both programs run to the moment the received file is whole;
every received file is compared with the one sent, byte for byte.

Prints one line per case in the columns of bench/limits.sh: CASE-mbs, the relay's MB/s, the
direct MB/s and their share; the rounds' figures go to standard error.
"""

import filecmp
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty

ALL_CASES = ["zmodem-download", "zmodem-upload", "ymodem-download", "ymodem-upload"]
DEADLINE_S = 120


def wait_until(test, seconds, what, poll_s=0.01):
    """The wall clock time at which test() first held."""
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(poll_s)
    return time.time()


def end_group(pid):
    """Ends a program started in a process group of its own, and what it started."""
    try:
        os.killpg(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


class PtyPair:
    """A socat pty pair; both ends stay open here so that socat never sees a side close."""

    def __init__(self, folder, name):
        links = [os.path.join(folder, name + end) for end in (".a", ".b")]
        self.socat = subprocess.Popen(
            ["socat", "-b", "65536"] + ["PTY,link=%s,raw,echo=0" % link for link in links],
            stderr=subprocess.DEVNULL)
        wait_until(lambda: all(os.path.exists(link) for link in links), 5, "socat's ptys")
        self.board_path, self.user_path = (os.path.realpath(link) for link in links)
        self.board = self._open(self.board_path)
        self.user = self._open(self.user_path)

    @staticmethod
    def _open(path):
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        return fd

    @staticmethod
    def drain(fd):
        """Drops what earlier runs left on an end (the init string, a sender's last bytes)."""
        os.set_blocking(fd, False)
        try:
            while os.read(fd, 65536):
                pass
        except BlockingIOError:
            pass
        finally:
            os.set_blocking(fd, True)

    def close(self):
        self.socat.terminate()
        self.socat.wait()
        os.close(self.board)
        os.close(self.user)


class Pane:
    """Harbelin in a detached 80x25 pane of a tmux server of its own."""

    def __init__(self, harbelin, work, line, socket):
        self.socket = socket
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                  "cd '%s' && exec env HARBELIN_COM2='%s' '%s'" % (work, line, harbelin))
        self.pid = int(self.tmux("display-message", "-p", "#{pane_pid}").strip())
        # Past the splash and, on the first run, the set-up menu, to the terminal.
        for i in range(200):
            screen = self.screen()
            if "Sending initialization string" in screen:
                time.sleep(0.5)
                return
            if "Save these changes?" in screen:
                self.keys("y")
            elif "[Setup]" in screen:
                self.keys("x")
            elif i % 10 == 5:
                self.keys("Space")
            time.sleep(0.1)
        raise RuntimeError("Harbelin did not reach the terminal:\n" + self.screen())

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-l", text)

    def children(self):
        """The processes Harbelin runs (a transfer program is the leader of its group)."""
        pids = []
        for task in os.listdir("/proc/%d/task" % self.pid):
            with open("/proc/%d/task/%s/children" % (self.pid, task)) as f:
                pids += [int(pid) for pid in f.read().split()]
        return pids

    def idle(self):
        return not self.children()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)


class Bench:
    def __init__(self, harbelin, size, ymodem_size):
        self.dir = tempfile.mkdtemp(prefix="harbelin-relay.")
        self.stamps = os.path.join(self.dir, "stamps")
        self.work = os.path.join(self.dir, "work")  # Harbelin's start directory
        self.direct = os.path.join(self.dir, "direct")  # the same, for the direct runs
        self.board = os.path.join(self.dir, "board")
        for folder in (self.stamps, self.work, self.direct, self.board):
            os.mkdir(folder)
        self.sizes = {"zmodem": size, "ymodem": ymodem_size}
        self.payloads = {}
        for protocol, n in self.sizes.items():
            self.payloads[protocol] = os.path.join(self.dir, protocol + ".bin")
            with open(self.payloads[protocol], "wb") as f:
                f.write(os.urandom(n))
        # The batch files, here and for the direct runs: the program between two time stamps
        # (bash's own clock, no process started for it).
        programs = {"zdown.bat": "rz -b -q", "ydown.bat": "rb -b -q",
                    "zup.bat": 'sz -b -q "${@:2}"', "yup.bat": 'sb -k -b -q "${@:2}"'}
        for folder in (self.work, self.direct):
            for name, program in programs.items():
                self.script(os.path.join(folder, name), "user", program)
            for protocol, payload in self.payloads.items():
                shutil.copy(payload, os.path.join(folder, protocol + "-up.bin"))
            os.mkdir(os.path.join(folder, "downloads"))
        self.board_script = os.path.join(self.dir, "board.sh")
        self.script(self.board_script, "board", '"$@"')
        self.relay_pair = PtyPair(self.dir, "relay")
        self.direct_pair = PtyPair(self.dir, "direct")
        self.pane = Pane(harbelin, self.work, self.relay_pair.user_path,
                         "harbelin-relay-%d" % os.getpid())

    def script(self, path, side, program):
        with open(path, "w") as f:
            f.write("#!/bin/bash\necho $EPOCHREALTIME >'%s/%s.start'\n%s\nstatus=$?\n"
                    "echo $EPOCHREALTIME >'%s/%s.end'\nexit $status\n"
                    % (self.stamps, side, program, self.stamps, side))
        os.chmod(path, 0o755)

    def stamp(self, name):
        path = os.path.join(self.stamps, name)
        return float(open(path).read()) if os.path.exists(path) else None

    def board_program(self, fd, args):
        return subprocess.Popen([self.board_script] + args, stdin=fd, stdout=fd,
                                stderr=subprocess.DEVNULL, cwd=self.board, start_new_session=True)

    def run(self, case, relay):
        """One transfer; its rate in MB/s."""
        protocol, direction = case.split("-")
        z = protocol == "zmodem"
        size, payload = self.sizes[protocol], self.payloads[protocol]
        upload = protocol + "-up.bin"
        pair = self.relay_pair if relay else self.direct_pair
        home = self.work if relay else self.direct
        for name in os.listdir(self.stamps):
            os.remove(os.path.join(self.stamps, name))
        for folder in (self.board, os.path.join(home, "downloads")):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
        PtyPair.drain(pair.board)
        if not relay:
            PtyPair.drain(pair.user)
        if direction == "download":
            sender = ["sz", "-b", "-q", payload] if z else ["sb", "-k", "-b", "-q", payload]
            received = os.path.join(home, "downloads", os.path.basename(payload))
        else:
            sender = ["rz" if z else "rb", "-b", "-q"]
            received = os.path.join(self.board, upload)
        user_batch = ("z" if z else "y") + ("down" if direction == "download" else "up") + ".bat"

        # The side that waits starts first: the receiver, but for YModem downloads the sender,
        # which waits for the receiver's first C; and a ZModem download is started by the board.
        board_first = direction == "upload" or not z
        board = None
        if board_first:
            board = self.board_program(pair.board, sender)
            time.sleep(0.2)
        if relay:
            if direction == "download" and z:
                board = self.board_program(pair.board, sender)
            elif direction == "download":
                self.pane.keys("NPage")
                wait_until(lambda: "Ymodem" in self.pane.screen(), 10, "the download menu")
                self.pane.keys("Y")
            else:
                self.pane.keys("PPage")
                wait_until(lambda: "Ymodem" in self.pane.screen(), 10, "the upload menu")
                self.pane.keys("Z" if z else "Y")
                wait_until(lambda: "Filespec:" in self.pane.screen(), 10, "the upload prompt")
                self.pane.literal(upload)
                self.pane.keys("Enter")
            user = None
        else:
            user = subprocess.Popen(
                [os.path.join(home, user_batch), "2", upload], stdin=pair.user,
                stdout=pair.user, stderr=subprocess.DEVNULL, start_new_session=True,
                cwd=os.path.join(home, "downloads") if direction == "download" else home)
            if not board_first:
                time.sleep(0.2)
                board = self.board_program(pair.board, sender)

        # The file is whole when its last byte is written. The programs' closing exchange is
        # left out: over a pty lrzsz sometimes flushes away the other side's last header and
        # waits ten seconds or more for it, directly and through the relay alike.
        end = wait_until(lambda: os.path.exists(received) and
                         os.stat(received).st_size >= size, DEADLINE_S,
                         case + (" through the relay" if relay else " directly"), poll_s=0.0005)
        start = max(self.stamp("board.start") or end, self.stamp("user.start") or end)
        programs = [board] + ([user] if user else [])
        if relay:
            wait_until(lambda: self.pane.children(), 10, "the transfer program")
        for _ in range(100):
            if all(p.poll() is not None for p in programs) and (not relay or self.pane.idle()):
                break
            time.sleep(0.01)
        for p in programs:
            end_group(p.pid)
            p.wait()
        if relay:
            for pid in self.pane.children():
                end_group(pid)
            wait_until(self.pane.idle, 10, "the transfer program's end")
        if not filecmp.cmp(payload, received, shallow=False):
            raise RuntimeError("%s: the received file differs from the one sent" % case)
        # Back to the terminal, and the line quiet, before the next run.
        time.sleep(0.3)
        return size / 1e6 / (end - start)

    def close(self):
        self.pane.close()
        self.relay_pair.close()
        self.direct_pair.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    harbelin = os.path.realpath(os.path.join(build, "harbelin"))
    if not os.access(harbelin, os.X_OK):
        sys.exit("no %s: build the harbelin target first" % harbelin)
    for tool in ("socat", "tmux", "sz", "rz", "sb", "rb"):
        if not shutil.which(tool):
            sys.exit(tool + " is not installed")
    size = int(float(os.environ.get("RELAY_MB", "20")) * 1e6)
    ymodem_size = int(float(os.environ.get("RELAY_YMODEM_MB", "2")) * 1e6)
    rounds = int(os.environ.get("RELAY_ROUNDS", "5"))
    cases = os.environ.get("RELAY_CASES", " ".join(ALL_CASES)).split()
    bench = Bench(harbelin, size, ymodem_size)
    try:
        rates = {(case, relay): [] for case in cases for relay in (False, True)}
        for r in range(rounds):
            for case in cases:
                for relay in ((False, True) if r % 2 == 0 else (True, False)):
                    rates[case, relay].append(bench.run(case, relay))
                print("round %d %-16s direct %6.3g  relay %6.3g MB/s"
                      % (r + 1, case, rates[case, False][-1], rates[case, True][-1]),
                      file=sys.stderr)
        for case in cases:
            relay = statistics.median(rates[case, True])
            direct = statistics.median(rates[case, False])
            print("%-28s %10.4f %10.4f %7.2f" % (case + "-mbs", relay, direct, relay / direct))
    finally:
        bench.close()


if __name__ == "__main__":
    main()
