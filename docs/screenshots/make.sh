#!/bin/bash
# Makes the README's screenshots from a real run: Harbelin in an 80x25 tmux pane calls a small
# board on the loopback (board.sh behind socat, reached through the built-in modem and a
# harbelin.hosts line), and each picture is the pane as tmux holds it (capture-pane -e), drawn
# as a VGA text screen by render.py with the CP437 console font default8x16.
#
#   docs/screenshots/make.sh [BUILD_DIR]      (default: build; writes docs/images/*.png)
#
# Needs, besides the README's set-up and a build of the harbelin target, these Debian packages
# (it installs nothing itself):
#   sudo apt-get install tmux socat lrzsz python3-pil console-data
# console-data holds the font, /usr/share/consolefonts/default8x16.psf.gz (its install may ask
# about the console's keymap: "Don't touch keymap" leaves yours as it is).
set -u

here=$(dirname "$(readlink -f "$0")")
build=${1:-build}
harbelin=$(readlink -f "$build/harbelin" 2>/dev/null || true)
font=/usr/share/consolefonts/default8x16.psf.gz
images=$here/../images

[ -x "$harbelin" ] || { echo "no $build/harbelin: build the harbelin target first" >&2; exit 1; }
for tool in tmux socat sx /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (see the top of $0)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "python3-pil is missing" >&2; exit 1; }
[ -r "$font" ] || { echo "$font is missing: install console-data" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/harbelin-shots.XXXXXX")
work=$dir/work
mkdir -p "$work" "$images"
socket=harbelin-shots-$$
board_pid=
tmux_() { tmux -u -f /dev/null -L "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null
  # A killed server leaves its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "$1; the pane shows:" >&2
  tmux_ capture-pane -p -t shots >&2
  exit 1
}

# Waits until the pane shows the text.
wait_for() {  # TEXT [SECONDS]
  local deadline=$((SECONDS + ${2:-15}))
  until tmux_ capture-pane -p -t shots | grep -qF -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no \"$1\" within ${2:-15} s"
    sleep 0.1
  done
}

keys() { tmux_ send-keys -t shots "$@"; }

shoot() {  # NAME
  sleep 0.5  # the screen settles: the program draws at most every few milliseconds
  tmux_ capture-pane -e -N -p -t shots >"$dir/$1.txt"
  read -r x y < <(tmux_ display-message -p -t shots '#{cursor_x} #{cursor_y}')
  /usr/bin/python3 "$here/render.py" "$font" "$dir/$1.txt" "$x" "$y" "$images/$1.png" ||
    exit 1
  echo "wrote $(readlink -f "$images/$1.png")"
}

# ---- the board ------------------------------------------------------------------------------

# The file it sends: 96 KiB at 9600 bytes a second, some ten seconds of transfer.
head -c 98304 /dev/urandom >"$dir/DRIFTWD.ZIP"
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  socat TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork \
    EXEC:"$here/board.sh $here/welcome.ans $dir/DRIFTWD.ZIP 9600" 2>/dev/null &
  board_pid=$!
  sleep 0.2
  kill -0 "$board_pid" 2>/dev/null && break
  board_pid=
done
[ -n "$board_pid" ] || { echo "no free loopback port for the board" >&2; exit 1; }

# ---- Harbelin's files -----------------------------------------------------------------------

cat >"$work/harbelin.hosts" <<EOF
555-0142   raw:127.0.0.1:$port
EOF
cat >"$work/DRIFT.SCR" <<'EOF'
#WAIT Your name:
#SEND Guest~m
#WAIT Password:
#SEND $PASSWORD~m
EOF
# The dialing directory: 100 records of 110 bytes (name, number, password, script, speed, line
# format, calls, last call, time on line, macro), a few boards in use.
/usr/bin/python3 - "$work/harbelin.dir" <<'EOF'
import struct, sys

def text(value, size):
    data = value.encode("cp437")
    return bytes([len(data)]) + data.ljust(size, b"\0")

def entry(name="", number="", password="None.", script="", baud=2400, calls=0, last="00/00/00"):
    return (text(name, 30) + text(number, 20) + text(password, 15) + text(script, 8) +
            struct.pack("<HBcBH", baud, 8, b"N", 1, calls) + text(last, 8) + bytes(6) +
            bytes([1, 0, 0]) + text("", 7))

boards = [
    entry("Driftwood Harbour", "555-0142", "tidewater", "DRIFT", 2400, 12, "12/30/26"),
    entry("The Copper Kettle", "555-0107", "", "", 9600, 41, "12/29/26"),
    entry("Lighthouse Keepers' Guild", "555-0163", "", "", 2400, 3, "11/02/26"),
    entry("Night Owl Node 2", "555-0188", "", "", 14400, 27, "12/31/26"),
    entry("Fidonet Echo Hub", "555-0121", "", "", 2400, 0, "00/00/00"),
    entry("Shareware Shack", "555-0195", "", "", 19200, 8, "10/17/26"),
]
records = boards + [entry()] * (100 - len(boards))
assert all(len(r) == 110 for r in records)
open(sys.argv[1], "wb").write(b"".join(records))
EOF

# ---- the run --------------------------------------------------------------------------------

tmux_ start-server \; set-option -g default-terminal tmux-256color \; \
  new-session -d -s shots -x 80 -y 25 \
  "cd '$work' && exec env -u HARBELIN_DIR LANG=C.UTF-8 HARBELIN_COM2=modem HARBELIN_ANSI=bbs '$harbelin'"

# The first start's setup: the status line on (the Miscellaneous questions in turn), then save.
wait_for "[Setup]"
keys m
answer() {  # QUESTION KEY...
  wait_for "$1"
  shift
  keys "$@"
}
answer "call waiting?" n
answer "between redials?" 5 Enter
answer "status line?" y
answer "want sound?" n
answer "capture ANSI sequences?" n
answer "borders around your quotes?" n
answer "Maintain a log file?" y
answer "line feeds on?" n
answer "local echo on?" n
wait_for "Status line: ON"
keys x
wait_for "Save these changes?"
keys y
wait_for "Press any key to continue"
keys Space
wait_for "OK"

keys M-d
wait_for "Driftwood Harbour"
shoot directory

keys Enter
wait_for "Command:" 30
shoot board

keys d
wait_for "Start your download"
keys NPage
wait_for "[K] - XModem 1K"
keys k
wait_for "Filespec:"
keys -l DRIFTWD.ZIP
keys Enter
wait_for "Current byte:"
until tmux_ capture-pane -p -t shots | grep -qE 'Current byte: +[4-9][0-9]{4}'; do
  tmux_ capture-pane -p -t shots | grep -q 'Received' && fail "the transfer ended too soon"
  sleep 0.1
done
shoot transfer
wait_for "Received" 60

keys g
wait_for "NO CARRIER"
keys M-x
wait_for "Exit Harbelin"
keys y
