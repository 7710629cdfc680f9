#!/bin/sh
# XModem CRC upload with lrzsz. Called as: xcrcup.bat PORT FILE
# The line is this script's standard input and output; its progress goes to standard error.
exec sx -- "$2"
