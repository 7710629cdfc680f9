#!/bin/sh
# File transfers through Harbelin's relay against the same lrzsz programs talking directly over
# a socat pty pair: ZModem and YModem, download and upload, interleaved rounds, medians. Prints
# one line per case: NAME  relay-MB/s  direct-MB/s  ratio. The measuring is relay_vs_direct.py.
#   bench/relay_vs_direct.sh [BUILD_DIR]
# Environment: RELAY_MB (20, ZModem), RELAY_YMODEM_MB (2), RELAY_ROUNDS (5), RELAY_CASES (all four:
# zmodem-download zmodem-upload ymodem-download ymodem-upload).
# Needs python3, socat, tmux and lrzsz. Not part of ctest.
exec python3 "$(dirname "$0")/relay_vs_direct.py" "$@"
