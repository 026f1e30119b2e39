#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix (never the user's ~/.wine), without Wine's debugging chatter and
# without offering to install Wine's .NET and HTML engines. Arguments and
# file names are UTF-8, whatever the caller's locale.
# Usage: wine.sh PREFIX PROGRAM [ARGUMENTS...]
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
exec wine "$@"
