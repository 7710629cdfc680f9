#!/bin/sh
# ZModem upload with lrzsz. Called as: zup.bat PORT FILE... (a wildcard typed at the prompt
# gives one argument for each file)
# The line is this script's standard input and output; its progress goes to standard error.
shift
exec sz -- "$@"
