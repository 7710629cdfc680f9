#!/bin/sh
# A user-defined protocol, ZModem with 8K blocks, upload half. Called as:
# z8kup.bat PORT SPEED FILE... (a wildcard typed at the prompt gives one argument for each file)
# The line is this script's standard input and output; its progress goes to standard error.
shift 2
exec sz -8 -- "$@"
