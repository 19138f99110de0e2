#!/bin/sh
# Draws the program's icon, morvane-48.png and morvane-128.png, into this folder:
# a ledger sheet (a blue title band, rows and a code column) with a red seal that
# carries the character 稅 (tax). Drawn once at 512 x 512 and scaled down.
#
#   resources/icons/drawicon.sh
#
# Needs ImageMagick and the AR PL UMing face (fonts-arphic-uming).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
FONT=${FONT:-/usr/share/fonts/truetype/arphic/uming.ttc}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

rows=""
for y in 196 248 300 352 404; do
    rows="$rows line 92,$y 420,$y"
done

convert -size 512x512 xc:none \
    -fill '#00000030' -stroke none -draw "roundrectangle 70,54 458,486 28,28" \
    -fill white -stroke '#1f3f7a' -strokewidth 10 -draw "roundrectangle 56,36 444,470 28,28" \
    -fill '#2f5fb3' -stroke none -draw "roundrectangle 61,41 439,140 24,24" \
    -draw "rectangle 61,110 439,144" \
    -fill none -stroke '#9fb4d8' -strokewidth 8 -draw "$rows" \
    -draw "line 190,144 190,460" \
    -fill '#d8e2f3' -stroke none -draw "rectangle 92,72 300,104" \
    -fill '#c62828' -stroke '#8e1b1b' -strokewidth 8 -draw "circle 368,388 368,274" \
    -fill none -stroke '#ffffffb0' -strokewidth 6 -draw "circle 368,388 368,292" \
    -fill white -stroke white -strokewidth 7 -font "$FONT" -pointsize 150 -gravity northwest \
    -annotate +293+310 '稅' \
    "$WORK/icon512.png"

for size in 48 128; do
    convert "$WORK/icon512.png" -filter Lanczos -resize ${size}x${size} \
        -define png:exclude-chunks=date,time -strip "$HERE/morvane-$size.png"
done
echo "drew $HERE/morvane-48.png and $HERE/morvane-128.png"
