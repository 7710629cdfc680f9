#!/bin/sh
# YModem download with lrzsz, run in the download directory. Called as: ydown.bat PORT
# -R takes no path that leads out of this directory, -E keeps an existing file and gives the new
# one another name.
# The line is this script's standard input and output; its progress goes to standard error.
exec rb -R -E
