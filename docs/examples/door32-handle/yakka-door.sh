#!/bin/sh
# YAKKA for a host that hands the door the caller's connection as an open
# handle and names it on line 2 of DOOR32.SYS (comm type 2: telnet, 1:
# serial; 0 with a socket there, as WWIV 5 writes it, is telnet too).
#
# The host calls:  yakka-door.sh DROPFILE NODE
#
# It leaves: the handle open, the host's own environment. When the host
# runs doors without a terminal (as a daemon), the door has no screen of
# its own: answer with `yakkacon NODE`. When it runs them in a terminal of
# the sysop's, that terminal is the door's local console.
# yakkadrop passes the drop file's node on as YAKKA_NODE.
export RA=/srv/bbs
export YAKKA_RUN=/run/yakka
# The caller's bytes as they are: auto asks the caller's terminal whether
# it speaks UTF-8 or CP437.
export YAKKA_CHARSET=auto
exec /usr/bin/yakkadrop "$1"
