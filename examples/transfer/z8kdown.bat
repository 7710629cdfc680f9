#!/bin/sh
# A user-defined protocol, ZModem with 8K blocks, download half, run in the download
# directory. Called as: z8kdown.bat PORT SPEED FILE (the file name is the sender's to choose).
# The line is this script's standard input and output; its progress goes to standard error.
exec rz -R -E
