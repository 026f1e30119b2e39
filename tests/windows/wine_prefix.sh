#!/bin/sh
# Makes the build's Wine prefix (Wine's first start takes a while) and waits
# until Wine has settled, so that the tests after it start at once.
# Usage: wine_prefix.sh PREFIX
set -eu
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
wineboot --init
wineserver --wait
