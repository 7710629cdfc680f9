#!/bin/sh
# YModem upload with lrzsz. Called as: yup.bat PORT FILE
# The line is this script's standard input and output; its progress goes to standard error.
exec sb -- "$2"
