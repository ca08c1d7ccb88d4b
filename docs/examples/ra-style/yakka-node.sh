#!/bin/sh
# YAKKA for a host of the RA family, which writes EXITINFO.BBS and
# DORINFO1.DEF into the node directory itself and starts the door there.
#
# The host calls:  yakka-node.sh NODE HANDLE [door arguments, e.g. /F]
#
# It leaves: the drop files in the node directory, the caller's line as
# DORINFO1.DEF's COM port (line 4), the host's environment. Say which line
# that COM port is; the door's terminal is the sysop's local console when
# it is one, else answer with `yakkacon NODE`.
node="$1"
handle="$2"
shift 2
cd "/srv/bbs/node$node" || exit 1
export RA=/srv/bbs
export YAKKA_NODE="$node"
export YAKKA_RUN=/run/yakka
# The caller's bytes as they are: auto asks the caller's terminal whether
# it speaks UTF-8 or CP437.
export YAKKA_CHARSET=auto
# The caller's socket, speaking telnet, on the descriptor the host names
# (HANDLE, from the host's parameter for it): hosts leave other descriptors
# open in the door too, so never write a number of your own. For a modem:
# YAKKA_COM1=/dev/ttyUSB0. Many hosts write COM0 for telnet nodes: then
# set YAKKA_COM0 instead.
export YAKKA_COM1="telnet:fd:$handle"
exec /usr/bin/yakka "$@"
