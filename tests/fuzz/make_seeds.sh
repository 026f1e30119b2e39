#!/bin/sh
# Writes the disc fuzzer's seed inputs into OUT_DIR: small authored discs as
# BIN and CUE inputs, a disc with hostile directory records, and CD and hard
# disc CHDs. Each seed is one kind byte (0 BIN, 1 CUE, 2 CHD) and the image;
# BIN images leave out their first 16 (empty) sectors.
# Usage: make_seeds.sh CDI_AUTHOR OUT_DIR
set -eu
author=$1
out=$2
work=$out/work
rm -rf "$out"
mkdir -p "$work"

sector_bytes=2352
skip=$((16 * sector_bytes))

# seed NAME KIND FILE [SKIP_BYTES]
seed() {
    { printf "\\$(printf '%03o' "$2")"; tail -c +$((${4:-0} + 1)) "$3"; } > "$out/$1"
}

head -c 6000 /dev/zero | tr '\0' 'a' > "$work/source.raw"
cat > "$work/good.manifest" <<'MANIFEST'
fill cdi_launcher 100
fill numbers 3000
rtfile movie
  sector 1 1 video+form2+rt 0 source.raw
  sector 1 2 audio+form2+rt+eor+eof 5 source.raw 2324
end
minsectors 0
MANIFEST
cat > "$work/hostile.manifest" <<'MANIFEST'
fill body 4096
rawrecord 40 20 0xFFFFFFFF huge
rawrecord 40 0xFFFFFFF0 0xFFFFFFFF beyond
rawrecord 40 21 1 named 255
minsectors 0
MANIFEST
"$author" "$work/good.manifest" "$work/good.bin" >/dev/null
"$author" "$work/hostile.manifest" "$work/hostile.bin" >/dev/null
seed raw 0 "$work/good.bin" $skip
seed cue 1 "$work/good.bin" $skip
seed hostile 0 "$work/hostile.bin" $skip

if command -v chdman >/dev/null 2>&1; then
    # The CD CHD holds the disc padded to 300 sectors: Debian 12's chdman
    # writes compressed CD CHDs of only a few hunks that it cannot read back.
    grep -v minsectors "$work/good.manifest" > "$work/padded.manifest"
    "$author" "$work/padded.manifest" "$work/padded.bin" >/dev/null
    chdman createcd -f -c cdzl -i "$work/padded.cue" -o "$work/cd.chd" >/dev/null 2>&1
    chdman info -i "$work/cd.chd" >/dev/null 2>&1
    head -c 8192 /dev/zero > "$work/hd.raw"
    chdman createhd -f -i "$work/hd.raw" -o "$work/hd.chd" >/dev/null 2>&1
    seed cd_chd 2 "$work/cd.chd"
    seed hd_chd 2 "$work/hd.chd"
fi
rm -rf "$work"
