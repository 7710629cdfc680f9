#!/bin/sh
# ZModem upload with lrzsz. Called as: zup.bat PORT FILE
# The line is this script's standard input and output; its progress goes to standard error.
exec sz -- "$2"
