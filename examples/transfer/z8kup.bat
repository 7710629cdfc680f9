#!/bin/sh
# A user-defined protocol, ZModem with 8K blocks, upload half. Called as: z8kup.bat PORT SPEED FILE
# The line is this script's standard input and output; its progress goes to standard error.
exec sz -8 -- "$3"
