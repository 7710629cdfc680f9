#!/bin/bash
# The loopback board of make.sh, one caller on standard input and output (a raw TCP line from
# socat): the welcome screen, a log-on, and a main menu that sends a file with XModem-1K at a
# modem's pace, so that the transfer can be watched.
#
#   board.sh WELCOME.ans FILE BYTES_PER_SECOND
set -u
export LC_ALL=C
welcome=$1 file=$2 rate=$3

# One line from the caller, echoed as it is typed (each key as itself, or as * when the second
# argument is "secret"); ends at the carriage return.
read_line() {
  local c text=
  while IFS= read -r -n1 -d '' c; do
    case $c in
      $'\r') break ;;
      $'\b' | $'\x7f') [ -n "$text" ] && text=${text%?} && printf '\b \b' ;;
      *) text+=$c; [ "${1:-}" = secret ] && printf '*' || printf '%s' "$c" ;;
    esac
  done
  printf '\r\n'
  line=$text
}

# The sender's blocks go out no faster than the rate; the caller's answers come straight in.
paced() {
  /usr/bin/python3 -c '
import os, sys, time
rate = int(sys.argv[1])
while True:
    data = os.read(0, 128)
    if not data:
        break
    os.write(1, data)
    time.sleep(len(data) / rate)
' "$rate"
}

cat "$welcome"
printf '\e[0;36mYour name: \e[1;37m'
read_line
printf '\e[0;36mPassword: \e[1;37m'
read_line secret
while :; do
  printf '\r\n\e[0;1;33m[D]\e[0;37m Download a file   \e[1;33m[G]\e[0;37m Goodbye    \e[36mCommand: \e[1;37m'
  IFS= read -r -n1 -d '' key || exit 0
  printf '%s\r\n' "$key"
  case $key in
    d | D)
      printf '\e[0;37mSending \e[1;37m%s\e[0;37m (%d bytes) with XModem-1K. Start your download.\r\n' \
        "$(basename "$file")" "$(stat -c %s "$file")"
      sx -k "$file" 2>/dev/null | paced
      ;;
    g | G)
      printf '\e[0;37mThank you for calling. Goodbye!\e[0m\r\n'
      sleep 0.5
      exit 0
      ;;
  esac
done
