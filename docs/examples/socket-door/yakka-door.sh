#!/bin/bash
# YAKKA for a host that listens on a port of its own for the door to
# connect back to ("socket" doors), and still starts the door on a pty.
# bash, for its /dev/tcp.
#
# The host calls:  yakka-door.sh DROPFILE NODE PORT
#
# It leaves: a pty as standard input and output that nobody reads, TERM,
# no HOME, no PATH. The host closes that pty once no descriptor of it is
# open, which hangs it up.
# yakkadrop passes the drop file's node on as YAKKA_NODE.
export RA=/srv/bbs
export YAKKA_RUN=/run/yakka
# The caller's bytes as they are: auto asks the caller's terminal whether
# it speaks UTF-8 or CP437.
export YAKKA_CHARSET=auto
# The caller: the connection to the host's port, raw bytes.
exec 3<>"/dev/tcp/127.0.0.1/$3" || exit 1
# The pty's hang-up comes the moment the last descriptor of it closes,
# below; it is not the caller's and must not end the door on its way (the
# door itself then takes no hang-up of that pty for the caller's).
trap '' HUP
exec /usr/bin/yakkadrop --line fd:3 "$1" </dev/null >/dev/null 2>&1
