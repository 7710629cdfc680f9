#!/bin/bash
# Whole-program flood benchmark: a board floods Harbelin, running in an 80x25 tmux pane, with
#   - text: 79-character lines ending in CR LF,
#   - corpus: the ANSI art files of the corpus folder, concatenated and repeated,
#   - generated: cursor moves, colour changes and short texts,
# over a socat pty (HARBELIN_COM2=/dev/pts/N), a loopback TCP line (HARBELIN_COM2=tcp:...),
# telnet through the built-in modem (ATDT 127.0.0.1:PORT) and SSH through it (ATDT
# ssh:bbs@127.0.0.1:PORT, the system's sshd with a user of its own in a mount namespace, which
# needs root and openssh-server; without them that line is left out). When picocom is installed it gets the
# same pty floods in the same kind of pane, for comparison; a plain reader that draws nothing
# takes them too, for the pty's own limit. Then Harbelin sits idle on a silent
# line and its CPU time and wakeups are counted.
#
# The board starts sending when it receives "~" (typed into the pane), and a flood ends when its
# unique last line shows in the pane: Harbelin reads the line only as fast as it handles the
# bytes, so that moment is when it has taken the last byte. MB/s is 10^6 bytes a second from the
# board's first byte to then; CPU-s/MiB is the program's CPU time (all its threads) over the same
# span. The tmux server's CPU is shown too, since it draws what the program sends.
#
#   bench/terminal_flood.sh [BUILD_DIR]
# Environment:
#   FLOOD_TEXT_MIB (256), FLOOD_ANSI_MIB (128)   sizes of the streams: long enough that a run's
#                                                fixed costs (the board's start, the last frame,
#                                                the looks at the pane: some 10-20 ms) and the
#                                                machine's moments stay small beside it
#   FLOOD_STREAMS ("text corpus generated"), FLOOD_LINES ("pty tcp telnet ssh")
#   FLOOD_PICOCOM (1; 0 leaves picocom out)      FLOOD_IDLE_SECONDS (10; 0 skips the idle run)
#   FLOOD_REPEAT (1)                             runs per case; the fastest is shown
#   FLOOD_CORPUS (../shared/ansi-corpus beside the source tree)
# Needs bash, socat, tmux and awk. Not part of ctest.
set -u

build=${1:-build}
harbelin=$(readlink -f "$build/harbelin" 2>/dev/null || true)
text_mib=${FLOOD_TEXT_MIB:-256}
ansi_mib=${FLOOD_ANSI_MIB:-128}
idle_seconds=${FLOOD_IDLE_SECONDS:-10}
repeat=${FLOOD_REPEAT:-1}
corpus=${FLOOD_CORPUS:-$(dirname "$(readlink -f "$0")")/../../shared/ansi-corpus}
lines=${FLOOD_LINES:-pty tcp telnet ssh}
streams=${FLOOD_STREAMS:-text corpus generated}
with_picocom=${FLOOD_PICOCOM:-1}

# The goals the figures are held against.
text_target_mbs=40
ansi_target_mbs=30
target_cpu=0.05

[ -x "$harbelin" ] || { echo "no $build/harbelin: build the harbelin target first" >&2; exit 1; }
for tool in socat tmux awk; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
notes=()
if [ "$with_picocom" = 1 ] && ! command -v picocom >/dev/null; then
  notes+=("picocom is not installed: Harbelin is measured alone")
  with_picocom=0
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/harbelin-flood.XXXXXX")
work="$dir/work"
mkdir "$work"
sockets=()
pids=()

cleanup() {
  local s p
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "$dir"/*.board-pid; do
    [ -s "$p" ] && kill "$(cat "$p")" 2>/dev/null
  done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# ---- the board ------------------------------------------------------------------------------

# board.sh DATA START_FILE PID_FILE: waits for "~" from the line, notes the time, sends DATA,
# then reads the line until it closes. With an empty DATA it only reads (a silent board).
cat >"$dir/board.sh" <<'EOF'
#!/bin/bash
export LC_ALL=C
# Behind SSH the board has a pty, which must pass every byte as it is.
stty raw -echo 2>/dev/null
echo $$ >"$3"
if [ -n "$1" ]; then
  while :; do
    IFS= read -r -n1 -d '' c || exit 0
    [ "$c" = "~" ] && break
  done
  echo "$EPOCHREALTIME" >"$2"
  cat "$1"
fi
exec cat >/dev/null
EOF
chmod +x "$dir/board.sh"

# ---- the streams ----------------------------------------------------------------------------

marker="HARBELIN-FLOOD-END-$$-$RANDOM"

# Every stream ends by ending whatever sequence the art left open (CAN, then ST for the host
# terminal's strings, then a reset), clearing the screen and writing the marker, so that
# nothing can swallow it. Harbelin shows the first bytes as glyphs and clears them away.
append_ending() { printf '\030\033\\\033c\033[0m\033[2J\033[1;1H%s\r\n' "$marker" >>"$1"; }

make_text() {  # FILE MIB
  awk -v lines=$(($2 * 1048576 / 81)) 'BEGIN {
    text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen "
    text = text text
    for (i = 0; i < lines; i++) printf "%08d %s\r\n", i, substr(text, i % 71 + 1, 70)
  }' >"$1"
}

corpus_files() {
  find "$corpus" -type f \( -iname '*.ans' -o -iname '*.ice' -o -iname '*.asc' \
    -o -iname '*.diz' \) -print0 | sort -z
}

# The corpus with its BEL bytes taken out: each one rings the bell and holds the line for 100
# ms (as Sound on asks), which would measure the delay, not the program.
make_corpus() {  # FILE MIB; fails when there is no corpus
  local files=() pass="$dir/corpus-pass" size=0
  [ -d "$corpus" ] || return 1
  mapfile -d '' files < <(corpus_files)
  [ ${#files[@]} -gt 0 ] || return 1
  cat "${files[@]}" >"$pass"
  corpus_bells=$(LC_ALL=C tr -cd '\007' <"$pass" | wc -c)
  LC_ALL=C tr -d '\007' <"$pass" >"$pass.quiet"
  : >"$1"
  while [ "$size" -lt $(($2 * 1048576)) ]; do
    cat "$pass.quiet" >>"$1"
    size=$(stat -c %s "$1")
  done
  corpus_count=${#files[@]}
  corpus_pass_bytes=$(stat -c %s "$pass")
  rm -f "$pass" "$pass.quiet"
}

make_generated() {  # FILE MIB
  awk -v bytes=$(($2 * 1048576)) 'BEGIN {
    srand(1)
    words = "Welcome to the board; new files, messages and doors await you today"
    n = 0
    while (n < bytes) {
      row = int(rand() * 24) + 1; col = int(rand() * 60) + 1
      colour = int(rand() * 8); back = int(rand() * 8)
      text = substr(words, int(rand() * 40) + 1, int(rand() * 14) + 6)
      if (rand() < 0.5) record = sprintf("\033[%d;%dH\033[1;3%dm%s", row, col, colour, text)
      else record = sprintf("\033[%d;%dH\033[0;3%d;4%dm%s", row, col, colour, back, text)
      printf "%s", record
      n += length(record)
    }
  }' >"$1"
}

# Telnet doubles every 0xFF byte of data.
telnet_escaped() {  # IN OUT
  if LC_ALL=C grep -q $'\xff' "$1"; then
    LC_ALL=C sed 's/\xff/\xff\xff/g' "$1" >"$2"
  else
    ln -s "$1" "$2"
  fi
}

# ---- measuring ------------------------------------------------------------------------------

# CPU time of all of a process's threads, in nanoseconds.
cpu_ns() {
  local total=0 task t
  for task in /proc/"$1"/task/*/schedstat; do
    read -r t _ <"$task" 2>/dev/null && total=$((total + t))
  done
  echo "$total"
}

# Context switches (voluntary and involuntary) of all of a process's threads.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

capture() { tmux -L "$1" capture-pane -p 2>/dev/null; }

wait_for_screen() {  # SOCKET TEXT SECONDS
  local deadline=$((${EPOCHREALTIME%.*} + $3))
  until capture "$1" | grep -qF -- "$2"; do
    [ "${EPOCHREALTIME%.*}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# A detached 80x25 pane on a private server; prints the pid of what runs in it. Runs in a
# command substitution, so the caller notes the socket for the clean-up.
new_pane() {  # SOCKET COMMAND
  tmux -L "$1" -f /dev/null new-session -d -x 80 -y 25 "$2" || return 1
  tmux -L "$1" display-message -p '#{pane_pid}'
}

# The board behind a loopback port: socat is started on random ports until one binds.
listen_board() {  # NAME DATA; sets board_port
  local tries=0
  while [ $tries -lt 20 ]; do
    board_port=$((20000 + RANDOM % 40000))
    rm -f "$dir/$1.board-pid"
    socat -b 65536 TCP-LISTEN:$board_port,bind=127.0.0.1,reuseaddr \
      EXEC:"$dir/board.sh '$2' '$dir/$1.start' '$dir/$1.board-pid'" 2>/dev/null &
    pids+=($!)
    sleep 0.1
    kill -0 $! 2>/dev/null && return 0
    tries=$((tries + 1))
  done
  return 1
}

# The SSH board: the system's sshd on a loopback port, started once, in a mount namespace where
# its own passwd, shadow and PAM files make a user "bbs" with an empty password, whose session
# runs board.sh with the arguments the run wrote into ssh-run. Sets ssh_port.
ssh_port=
start_sshd() {
  local s="$dir/sshd" tries=0
  [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/sshd ] || return 1
  mkdir -p "$s" /run/sshd
  chmod 755 "$dir"
  ssh-keygen -q -t ed25519 -N '' -f "$s/host_key" || return 1
  { cat /etc/passwd; echo "bbs:x:60101:65534::$dir:/bin/bash"; } >"$s/passwd"
  echo "bbs::19000:0:99999:7:::" >"$s/shadow"
  chmod 600 "$s/shadow"
  printf 'auth required pam_unix.so nullok\naccount required pam_permit.so\nsession required pam_permit.so\npassword required pam_deny.so\n' >"$s/pam"
  printf '#!/bin/bash\nexec %s $(cat %s)\n' "$dir/board.sh" "$dir/ssh-run" >"$s/board"
  chmod 755 "$s/board"
  while [ $tries -lt 20 ]; do
    ssh_port=$((20000 + RANDOM % 40000))
    cat >"$s/config" <<EOC
Port $ssh_port
ListenAddress 127.0.0.1
HostKey $s/host_key
PidFile none
UsePAM yes
PermitEmptyPasswords yes
PubkeyAuthentication no
KbdInteractiveAuthentication no
StrictModes no
PrintMotd no
PrintLastLog no
UseDNS no
ForceCommand $s/board
EOC
    unshare -m /bin/sh -c "mount --bind '$s/passwd' /etc/passwd && mount --bind '$s/shadow' /etc/shadow &&
      mount --bind '$s/pam' /etc/pam.d/sshd && exec /usr/sbin/sshd -D -e -f '$s/config'" 2>"$s/log" &
    pids+=($!)
    sleep 0.3
    if kill -0 $! 2>/dev/null; then
      echo "[127.0.0.1]:$ssh_port $(cut -d' ' -f1,2 "$s/host_key.pub")" >"$work/harbelin.known_hosts"
      return 0
    fi
    tries=$((tries + 1))
  done
  return 1
}

ssh_board() {  # NAME DATA
  if [ -z "$ssh_port" ]; then start_sshd || return 1; fi
  # The board runs as bbs: what it reads and writes must be open to it.
  touch "$dir/$1.start" "$dir/$1.board-pid"
  chmod 666 "$dir/$1.start" "$dir/$1.board-pid"
  chmod 644 "$2"
  echo "$2 $dir/$1.start $dir/$1.board-pid" >"$dir/ssh-run"
}

# The board behind a socat pty; sets board_pty to the device's own name.
pty_board() {  # NAME DATA
  rm -f "$dir/$1.board-pid" "$dir/$1.pty"
  socat -b 65536 PTY,link="$dir/$1.pty",raw,echo=0 \
    EXEC:"$dir/board.sh '$2' '$dir/$1.start' '$dir/$1.board-pid'" 2>/dev/null &
  pids+=($!)
  local i=0
  while [ ! -e "$dir/$1.pty" ] && [ $i -lt 100 ]; do sleep 0.02; i=$((i + 1)); done
  board_pty=$(readlink -f "$dir/$1.pty")
  [ -c "$board_pty" ]
}

# Harbelin from the splash (and, on the first run, the set-up note) to the terminal.
start_harbelin() {  # SOCKET COM2; sets app_pid
  sockets+=("$1")
  app_pid=$(new_pane "$1" "cd '$work' && exec env HARBELIN_COM2='$2' '$harbelin'") || return 1
  local i=0 screen
  until screen=$(capture "$1") && grep -q 'Sending initialization string' <<<"$screen"; do
    [ $i -lt 100 ] || return 1
    # The first run opens the setup menu: eXit, and keep the defaults it wrote.
    if grep -qF 'Save these changes?' <<<"$screen"; then
      tmux -L "$1" send-keys y
    elif grep -qF '[Setup]' <<<"$screen"; then
      tmux -L "$1" send-keys x
    # Any key leaves the splash; one that reaches the terminal is ignored by the board.
    elif [ $((i % 10)) -eq 5 ]; then
      tmux -L "$1" send-keys Space
    fi
    sleep 0.1
    i=$((i + 1))
  done
  sleep 0.5
}

# Harbelin on the built-in modem, which dials TARGET; false, with the failure recorded, when no
# CONNECT comes.
modem_call() {  # SOCKET NAME LABEL TARGET
  if start_harbelin "$1" modem && tmux -L "$1" send-keys -l "ATDT $4" &&
    tmux -L "$1" send-keys Enter && wait_for_screen "$1" CONNECT 15; then
    sleep 0.5  # telnet's negotiation, or the SSH session's pty and shell
    return 0
  fi
  record "$3" "" "the modem did not connect"
  end_session "$1" "$2"
  return 1
}

start_picocom() {  # SOCKET PTY; sets app_pid
  sockets+=("$1")
  app_pid=$(new_pane "$1" "exec picocom --quiet --nolock '$2'") || return 1
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null
}

end_session() {  # SOCKET NAME
  tmux -L "$1" kill-server 2>/dev/null
  [ -s "$dir/$2.board-pid" ] && kill "$(cat "$dir/$2.board-pid")" 2>/dev/null
  rm -f "$dir/$2.board-pid" "$dir/$2.start" "$dir/$2.telnet"
  sleep 0.2
}

# Results, one row per case in the order first seen; of repeated runs the fastest is kept, and
# a failure only while no run has succeeded.
labels=()
declare -A row wall

record() {  # LABEL WALL_SECONDS_OR_EMPTY TEXT
  [ -n "${row[$1]+set}" ] || labels+=("$1")
  if [ -z "$2" ]; then
    [ -n "${wall[$1]:-}" ] || row[$1]=$3
    return
  fi
  if [ -z "${wall[$1]:-}" ] || awk -v a="$2" -v b="${wall[$1]}" 'BEGIN { exit !(a < b) }'; then
    wall[$1]=$2
    row[$1]=$3
  fi
}

# Types "~", waits for the marker and records the figures of one flood.
measure_flood() {  # NAME SOCKET LABEL BYTES TARGET_MBS
  local name=$1 socket=$2 label=$3 bytes=$4 target=$5 limit tmux_pid c0 c1 t0 t1 start end
  limit=$((30 + bytes / 1000000))
  tmux_pid=$(tmux -L "$socket" display-message -p '#{pid}')
  c0=$(cpu_ns "$app_pid")
  t0=$(cpu_ns "$tmux_pid")
  tmux -L "$socket" send-keys -l '~'
  local deadline=$((${EPOCHREALTIME%.*} + limit))
  until capture "$socket" | grep -qF -- "$marker"; do
    if [ "${EPOCHREALTIME%.*}" -ge "$deadline" ] || ! kill -0 "$app_pid" 2>/dev/null; then
      record "$label" "" "did not finish within $limit s"
      return 1
    fi
    sleep 0.01
  done
  end=$EPOCHREALTIME
  c1=$(cpu_ns "$app_pid")
  t1=$(cpu_ns "$tmux_pid")
  start=$(cat "$dir/$name.start" 2>/dev/null) || start=
  [ -n "$start" ] || { record "$label" "" "the board never started"; return 1; }
  record "$label" "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')" \
    "$(awk -v b="$bytes" -v s="$start" -v e="$end" -v c="$((c1 - c0))" -v t="$((t1 - t0))" \
      -v target="$target" -v target_cpu="$target_cpu" 'BEGIN {
        mib = b / 1048576; wall = e - s; mbs = b / 1e6 / wall; cpu = c / 1e9 / mib
        printf "%7.1f %7.2f %7.1f %10.4f %9.4f", mib, wall, mbs, cpu, t / 1e9 / mib
        if (target > 0) printf "   %4.0f%% %8.1fx", 100 * mbs / target, cpu / target_cpu
      }')"
}

run_count=0

flood_harbelin() {  # STREAM_FILE BYTES STREAM LINE TARGET_MBS
  local data=$1 bytes=$2 stream=$3 line=$4 target=$5 name socket label
  run_count=$((run_count + 1))
  name="run$run_count"
  socket="harbelin-flood-$$-$run_count"
  label=$(printf '%-10s %-7s harbelin' "$stream" "$line")
  case $line in
    pty)
      pty_board "$name" "$data" || { record "$label" "" "no pty"; return; }
      start_harbelin "$socket" "$board_pty" ||
        { record "$label" "" "did not reach the terminal"; end_session "$socket" "$name"; return; }
      ;;
    tcp)
      listen_board "$name" "$data" || { record "$label" "" "no free port"; return; }
      start_harbelin "$socket" "tcp:127.0.0.1:$board_port" ||
        { record "$label" "" "did not reach the terminal"; end_session "$socket" "$name"; return; }
      ;;
    telnet)
      telnet_escaped "$data" "$dir/$name.telnet"
      listen_board "$name" "$dir/$name.telnet" || { record "$label" "" "no free port"; return; }
      modem_call "$socket" "$name" "$label" "127.0.0.1:$board_port" || return
      ;;
    ssh)
      ssh_board "$name" "$data" || { record "$label" "" "no sshd (needs root and openssh-server)"; return; }
      modem_call "$socket" "$name" "$label" "ssh:bbs@127.0.0.1:$ssh_port" || return
      ;;
    *)
      record "$label" "" "unknown line"
      return
      ;;
  esac
  measure_flood "$name" "$socket" "$label" "$bytes" "$target"
  end_session "$socket" "$name"
}

flood_picocom() {  # STREAM_FILE BYTES STREAM
  local data=$1 bytes=$2 stream=$3 name socket label
  run_count=$((run_count + 1))
  name="run$run_count"
  socket="harbelin-flood-$$-$run_count"
  label=$(printf '%-10s %-7s picocom' "$stream" pty)
  pty_board "$name" "$data" || { record "$label" "" "no pty"; return; }
  start_picocom "$socket" "$board_pty" ||
    { record "$label" "" "picocom did not start"; end_session "$socket" "$name"; return; }
  measure_flood "$name" "$socket" "$label" "$bytes" 0
  end_session "$socket" "$name"
}

# The pty's own limit: the same board and pty, read by a plain reader that draws nothing.
flood_pty_limit() {  # STREAM_FILE BYTES STREAM
  local data=$1 bytes=$2 stream=$3 name label start end
  run_count=$((run_count + 1))
  name="run$run_count"
  label=$(printf '%-10s %-7s reader' "$stream" pty)
  pty_board "$name" "$data" || { record "$label" "" "no pty"; return; }
  (
    exec 3<>"$board_pty"
    stty raw -echo <&3
    printf '~' >&3
    head -c "$bytes" <&3 >/dev/null
    echo "$EPOCHREALTIME" >"$dir/$name.end"
  ) &
  local reader=$! deadline=$((${EPOCHREALTIME%.*} + 30 + bytes / 1000000))
  while kill -0 "$reader" 2>/dev/null; do
    if [ "${EPOCHREALTIME%.*}" -ge "$deadline" ]; then
      kill "$reader" 2>/dev/null
      record "$label" "" "did not finish"
      end_session none "$name"
      return
    fi
    sleep 0.01
  done
  start=$(cat "$dir/$name.start" 2>/dev/null) || start=
  end=$(cat "$dir/$name.end" 2>/dev/null) || end=
  if [ -n "$start" ] && [ -n "$end" ]; then
    record "$label" "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')" \
      "$(awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN {
        printf "%7.1f %7.2f %7.1f", b / 1048576, e - s, b / 1e6 / (e - s) }')"
  else
    record "$label" "" "the board never started"
  fi
  rm -f "$dir/$name.end"
  end_session none "$name"
}

# ---- the runs -------------------------------------------------------------------------------

echo "Harbelin terminal flood: $harbelin, 80x25 tmux panes, best of $repeat"
for stream in $streams; do
  file="$dir/$stream.data"
  target=$ansi_target_mbs
  case $stream in
    text)
      make_text "$file" "$text_mib"
      target=$text_target_mbs
      ;;
    corpus)
      if ! make_corpus "$file" "$ansi_mib"; then
        notes+=("corpus: no ANSI art files under $corpus, so that stream was skipped")
        continue
      fi
      notes+=("corpus: $corpus_count files of $corpus, $corpus_pass_bytes bytes a pass; its $corpus_bells BEL bytes were taken out")
      ;;
    generated) make_generated "$file" "$ansi_mib" ;;
    *)
      notes+=("unknown stream $stream skipped")
      continue
      ;;
  esac
  append_ending "$file"
  bytes=$(stat -c %s "$file")
  for line in $lines; do
    for ((i = 0; i < repeat; i++)); do
      flood_harbelin "$file" "$bytes" "$stream" "$line" "$target"
      if [ "$line" = pty ] && [ "$with_picocom" = 1 ]; then flood_picocom "$file" "$bytes" "$stream"; fi
      if [ "$line" = pty ]; then flood_pty_limit "$file" "$bytes" "$stream"; fi
    done
  done
  rm -f "$file"
done

echo
printf '%-28s %7s %7s %7s %10s %9s   %5s %9s\n' "stream     line    program" MiB "wall s" \
  "MB/s" "CPU-s/MiB" "tmux/MiB" "speed" "CPU"
for label in "${labels[@]}"; do printf '%-28s %s\n' "$label" "${row[$label]}"; done
echo "speed: MB/s as a share of the target ($text_target_mbs MB/s text, $ansi_target_mbs MB/s ANSI);"
echo "CPU: CPU-s/MiB as a multiple of the most allowed ($target_cpu). tmux/MiB: the tmux server's."
echo "reader: the pty's own limit, the same board read by a program that draws nothing."
# Harbelin's rate on the pty beside picocom's and the reader's, per stream.
for stream in $streams; do
  mbs() { awk '{ print $3 }' <<<"${row[$(printf '%-10s %-7s %s' "$stream" pty "$1")]:-}"; }
  h=$(mbs harbelin) p=$(mbs picocom) r=$(mbs reader)
  [[ $h =~ ^[0-9.]+$ ]] || continue
  [[ $p =~ ^[0-9.]+$ ]] && awk -v h="$h" -v p="$p" -v s="$stream" \
    'BEGIN { printf "%s on the pty: %.1f times picocom\n", s, h / p }'
  [[ $r =~ ^[0-9.]+$ ]] && awk -v h="$h" -v r="$r" -v s="$stream" \
    'BEGIN { printf "%s on the pty: %.0f%% of the reader (the pty limit)\n", s, 100 * h / r }'
  # The most any program could show on this pty in this run, as a multiple of picocom.
  [[ $p =~ ^[0-9.]+$ && $r =~ ^[0-9.]+$ ]] && awk -v p="$p" -v r="$r" -v s="$stream" \
    'BEGIN { printf "%s on the pty: the reader is %.1f times picocom\n", s, r / p }'
done
for n in "${notes[@]}"; do echo "$n"; done

# ---- idle -----------------------------------------------------------------------------------

[ "$idle_seconds" -gt 0 ] || exit 0
socket="harbelin-flood-$$-idle"
if listen_board idle "" && start_harbelin "$socket" "tcp:127.0.0.1:$board_port"; then
  sleep 1
  c0=$(cpu_ns "$app_pid")
  w0=$(switches "$app_pid")
  sleep "$idle_seconds"
  c1=$(cpu_ns "$app_pid")
  w1=$(switches "$app_pid")
  threads=$(find /proc/"$app_pid"/task -mindepth 1 -maxdepth 1 | wc -l)
  awk -v ns="$((c1 - c0))" -v s="$idle_seconds" -v w="$((w1 - w0))" -v th="$threads" 'BEGIN {
    cpu = ns / 1e9
    printf "\nidle on a silent tcp line for %d s: %.4f CPU-s (%.3f%% of a core), ", s, cpu,
           100 * cpu / s
    printf "%d wakeups (%.1f a second) in %d threads\n", w, w / s, th
  }'
  echo "target: well under 1% of a core, at most a few wakeups a second"
else
  echo "idle: Harbelin did not reach the terminal on a silent tcp line"
fi
end_session "$socket" idle
