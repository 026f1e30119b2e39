#!/bin/sh
# A user's saves and recordings move between Linux and Windows. Each player
# saves a state of the demo disc at 4 s; each player goes on from both states
# for 3 s: all four runs write the same fields, trace, WAV and NVRAM. Each
# player records the same scripted input: the two recordings are the same
# bytes, and each player replays the other's recording to the same outputs.
# The Windows player is given Windows paths (drive letter, backslashes), and
# every path, the disc's included, holds non-ASCII letters.
# Environment: LINUX_BUILD, WINDOWS_BUILD, WINE_PREFIX.
# Usage: states_and_recordings_cross.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$1"
work="$1/sauvegardés ü"
mkdir -p "$work/home" "$work/disque"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
cp "$LINUX_BUILD/discs/demo.cue" "$LINUX_BUILD/discs/demo.bin" "$work/disque/"
disc="$work/disque/demo.cue"

# Each player with the paths it is given: the Windows player's in its own
# form, Z:\...\name.
linux() { "$LINUX_BUILD/vantrel" "$@"; }
linux_path() { printf '%s' "$1"; }
windows() { sh "$here/wine.sh" "$WINE_PREFIX" "$WINDOWS_BUILD/vantrel.com" "$@"; }
windows_path() {
    WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8 winepath -w "$1" 2>/dev/null
}

# Runs PLAYER headless into folder RUN (shots, trace, WAV, NVRAM copied from
# NVRAM_SOURCE) with further arguments, and writes RUN.hashes.
outputs() {
    player=$1 run=$2 nvram_source=$3
    shift 3
    mkdir -p "$run/nvram"
    cp -R "$nvram_source/." "$run/nvram/"
    folder=$(${player}_path "$run")
    $player --headless "$(${player}_path "$disc")" --shots "$folder:10" --trace "$folder/trace.txt" \
        --wav "$folder/audio.wav" --nvram "$folder/nvram" "$@" 2> "$run.terminal" || {
        echo "$player failed:" >&2
        cat "$run.terminal" >&2
        exit 1
    }
    (cd "$run" && find . -type f | LC_ALL=C sort | xargs sha256sum) > "$run.hashes"
}

same() {
    if ! cmp -s "$1" "$2"; then
        echo "$3 differ: $1 and $2" >&2
        diff "$1" "$2" >&2 || true
        exit 1
    fi
}

for saver in linux windows; do
    mkdir -p "$work/$saver-saved/nvram"
    $saver --headless "$(${saver}_path "$disc")" --seconds 4 --save-state "4:$(${saver}_path "$work/$saver.vtstate")" \
        --nvram "$(${saver}_path "$work/$saver-saved/nvram")" 2> "$work/$saver-saved.terminal"
    [ -s "$work/$saver.vtstate" ] || { echo "$saver wrote no state" >&2; exit 1; }
done
same "$work/linux-saved/nvram/demo_runs" "$work/windows-saved/nvram/demo_runs" "NVRAM files at the saves"
for loader in linux windows; do
    for saver in linux windows; do
        outputs $loader "$work/$loader-from-$saver" "$work/$saver-saved/nvram" \
            --load-state "$(${loader}_path "$work/$saver.vtstate")" --seconds 3
    done
done
for run in linux-from-windows windows-from-linux windows-from-windows; do
    same "$work/linux-from-linux.hashes" "$work/$run.hashes" "outputs after loading a state"
done

script="--input 0.5:m:40,-20 --input 1:b1 --input 1.5:s:0.5,0.25,0.5 --input 2.5:b2"
for recorder in linux windows; do
    mkdir -p "$work/$recorder-recorded/nvram"
    # shellcheck disable=SC2086
    $recorder --headless "$(${recorder}_path "$disc")" --seconds 3 $script \
        --record "$(${recorder}_path "$work/$recorder.vtrec")" \
        --nvram "$(${recorder}_path "$work/$recorder-recorded/nvram")" 2> "$work/$recorder-recorded.terminal"
done
same "$work/linux.vtrec" "$work/windows.vtrec" "recordings"
empty="$work/empty-nvram"
mkdir -p "$empty"
outputs linux "$work/linux-replays-windows" "$empty" --replay "$work/windows.vtrec" --seconds 3
outputs windows "$work/windows-replays-linux" "$empty" --replay "$(windows_path "$work/linux.vtrec")" --seconds 3
same "$work/linux-replays-windows.hashes" "$work/windows-replays-linux.hashes" "outputs of replays"
echo "states and recordings cross between the Linux and the Windows player"
rm -rf "$1"
