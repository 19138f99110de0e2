#!/bin/sh
# Prints a PNG as the Glyph.Data lines of the stored window description: the bytes in
# upper-case hexadecimal, 32 to a line, the way the form writer stores binary data.
#
#   resources/toolbar/glyphdata.sh <file.png> [indent, default 8]
#
# The toolbar buttons sit inside Panel6 inside Panel1 inside the form, hence the default
# indent of their property lines. Paste the output over a button's Glyph.Data block.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 <file.png> [indent]" >&2; exit 2; }
PNG=$1
INDENT=${2:-8}
pad=$(printf "%${INDENT}s" "")
printf '%sGlyph.Data = {' "$pad"
od -An -v -tx1 "$PNG" | tr -d ' \n' | tr 'a-f' 'A-F' | fold -w 64 |
    sed "s/^/$pad  /" | { while IFS= read -r line || [ -n "$line" ]; do printf '\n%s' "$line"; done; }
printf '}\n'
