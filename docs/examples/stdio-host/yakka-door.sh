#!/bin/sh
# YAKKA for a host that runs native doors on the caller's own terminal
# ("stdio" doors): the host spawns this on a new pty whose other end is the
# caller, and writes door32.sys (comm type 2, handle -1) or DOOR.SYS.
#
# The host calls:  yakka-door.sh DROPFILE NODE
#
# It leaves: the caller on standard input and output (and as the
# controlling terminal), TERM=xterm, no HOME, no PATH.
#
# The door then has no local screen or keyboard (the caller's terminal is
# never the sysop's): answer with `yakkacon NODE` or the web console.
# yakkadrop passes the drop file's node on as YAKKA_NODE.
export RA=/srv/bbs
export YAKKA_RUN=/run/yakka
# The host turns the door's CP437 into UTF-8 for UTF-8 callers and passes
# their keys on raw: auto reads those keys as UTF-8 once they show it.
export YAKKA_CHARSET=auto
exec /usr/bin/yakkadrop "$1"
