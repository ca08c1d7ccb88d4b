#!/usr/bin/env bash
# Writes the binary host BBS files of the demo system (CONFIG.RA,
# EXITINFO.BBS and the empty message base) byte by byte at their offsets.
# The text files of demo/ are kept by hand. Run it after changing a value
# here; the results are committed so the demo needs no build step.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../demo"

# A file of `size` zero bytes.
zeros() { head -c "$2" /dev/zero > "$1"; }

# One byte 0-255 at an offset.
put_byte() {
  printf "\\$(printf '%03o' "$(( $3 & 255 ))")" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# A 16-bit number, little-endian.
put_le16() {
  put_byte "$1" "$2" "$3"
  put_byte "$1" "$(( $2 + 1 ))" "$(( $3 >> 8 ))"
}

# A text field: the length byte, then the characters.
put_text() {
  put_byte "$1" "$2" "${#3}"
  printf '%s' "$3" | dd of="$1" bs=1 seek="$(( $2 + 1 ))" conv=notrunc status=none
}

# CONFIG.RA: the first record, 3186 bytes. The directories are relative, so
# they are found from the demo directory the door runs in.
config=CONFIG.RA
zeros "$config" 3186
put_text "$config" 595 "00:00"          # page start
put_text "$config" 601 "00:00"          # page end: the door reads 24:00
put_text "$config" 607 "The sysop is running a program for you, one moment please..."
put_text "$config" 812 "TXT"            # display files
put_text "$config" 995 "MSGBASE"        # message base
put_text "$config" 1117 ""              # no external editor: the line editor
put_text "$config" 1374 "Jay Sysop"
put_le16 "$config" 1485 3               # pages per call
put_le16 "$config" 1487 20              # yell length in seconds

# EXITINFO.BBS: record 1, 476 bytes, a caller with an ANSI terminal.
exitinfo=EXITINFO.BBS
zeros "$exitinfo" 476
put_text "$exitinfo" 241 "Demo Caller"
put_text "$exitinfo" 277 "Linuxville"
put_text "$exitinfo" 319 "555-0100"
put_text "$exitinfo" 332 ""
put_text "$exitinfo" 345 "20:15"
put_text "$exitinfo" 351 "06-01-93"
put_byte "$exitinfo" 360 8              # ANSI
put_byte "$exitinfo" 361 5              # flags A: X-X-----
put_le16 "$exitinfo" 373 100            # security level
put_le16 "$exitinfo" 387 5              # minutes used
put_le16 "$exitinfo" 435 55             # minutes left
put_le16 "$exitinfo" 449 0              # pages so far
put_le16 "$exitinfo" 451 1024           # download limit
put_byte "$exitinfo" 475 0

# The message base: counters zero, no messages yet.
mkdir -p MSGBASE
zeros MSGBASE/MSGINFO.BBS 406
for f in MSGTXT MSGHDR MSGIDX MSGTOIDX; do : > "MSGBASE/$f.BBS"; done
