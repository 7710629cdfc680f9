#!/bin/sh
# XModem 1K upload with lrzsz. Called as: x1kup.bat PORT FILE
# The line is this script's standard input and output; its progress goes to standard error.
exec sx -k -- "$2"
