#!/bin/sh
# YAKKA for WWIV 5 on Linux, as a chain (the entries of chains.json here).
#
# WWIV calls:  yakka-door.sh DOOR32.SYS NODE [HANDLE]
#              (%E %N for the STDIO and native chains, %E %N %H for the
#              chain that names the socket on its command line)
#
# It leaves: for a STDIO chain, the caller on a pty as standard input and
# output; for a native one, no terminal at all (output to wwivd's pipe) and
# the caller's socket open under the handle WWIV names (%H, and DOOR32.SYS
# line 2). WWIV's own listening socket is open in the door too, so never
# assume a descriptor number: take the one WWIV names.
#
# WWIV writes comm type 0 for every caller and the time left in seconds;
# yakkadrop reads both as WWIV means them. The door has no local screen
# or keyboard under WWIV: answer with `yakkacon NODE` or the web console.
export RA=/srv/bbs
export YAKKA_NODE="$2"
export YAKKA_RUN=/run/yakka
if [ -n "$3" ]; then
  exec /usr/bin/yakkadrop --line "telnet:fd:$3" "$1"
fi
exec /usr/bin/yakkadrop "$1"
