#!/bin/sh
# Runs one Windows program of the build under Wine (CTest's and the build's emulator):
#
#   wine-run.sh <program.exe> [arguments...]
#
# The program writes into a file, printed when it has ended. Wine's desktop process (explorer.exe
# /desktop) is started by the first program of a prefix that makes a window, even a hidden one,
# keeps that program's standard streams, and lives as long as any program of the prefix runs. Were
# those streams CTest's pipe, CTest would count that test as running until the last test of the
# run had ended, and would time it out when the whole run took longer than one test may.
set -u
log=$(mktemp "${TMPDIR:-/tmp}/brevix-wine-run.XXXXXX")
trap 'rm -f "$log"' EXIT
wine "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
exit "$status"
