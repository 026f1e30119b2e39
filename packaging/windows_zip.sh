#!/bin/sh
# Writes the Windows zip: STAGE (a folder named like the zip) holds what goes
# in; the zip lists it in name order with fixed times and no extra fields,
# so the same files always give the same zip.
# Usage: windows_zip.sh STAGE ZIP
set -eu
stage=$1
zip_file=$2
rm -f "$zip_file"
cd "$(dirname "$stage")"
folder=$(basename "$stage")
find "$folder" -exec touch -h -d @0 {} +
find "$folder" -type f | LC_ALL=C sort | zip -X -q -D "$zip_file" -@
