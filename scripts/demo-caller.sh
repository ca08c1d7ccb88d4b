#!/usr/bin/env bash
# Runs the demo door with a caller on the line: the caller's terminal
# (bin/caller-terminal, on a pty) and the sysop's screen (the door), each
# 80 x 25, in a tmux session. On a terminal with room for both (161 x 27
# side by side, 80 x 53 one above the other) they are two panes of one
# window; on a smaller one (80 x 25 at least) each has a window of its own.
# The focus starts on the caller. The door runs on a scratch copy of demo/
# in build/demo-caller-run/, whose DORINFO1.DEF says "38400 BAUD" so that
# the door takes the caller's line (YAKKA_COMn = the pty) instead of local
# mode, and offers its console in build/demo-caller-run/run/ (YAKKA_RUN).
#
# Keys: Ctrl-B o moves between the panes (or click one), Ctrl-B n between
# the windows; Ctrl-] in the caller's pane hangs the caller up; Ctrl-B d
# leaves tmux.
# BUILD_DIR names the build (default build/), DEMO_DIR another demo system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/bin

die() { echo "demo-caller: $*" >&2; exit 1; }
BUILD_DIR=$build "$root/scripts/setup.sh" yakka caller-terminal
for program in yakka caller-terminal; do
  [ -x "$bin/$program" ] || die "$bin/$program is missing: build first (scripts/setup.sh)"
done
demo=${DEMO_DIR:-$root/demo}
[ -n "$(ls -A "$demo" 2>/dev/null)" ] || die "the demo system in $demo is missing"

run=$build/demo-caller-run
rm -rf "$run"
mkdir -p "$run"
cp -R "$demo/." "$run/"
mkdir -m 0700 "$run/run"

dorinfo=$(find "$run" -maxdepth 1 -iname dorinfo1.def | head -n 1)
[ -n "$dorinfo" ] || die "demo/ has no DORINFO1.DEF"
# The fifth line is the baud rate; its line ending is kept as it was.
awk 'NR == 5 { cr = sub(/\r$/, ""); print "38400 BAUD" (cr ? "\r" : ""); next } { print }' \
  "$dorinfo" > "$dorinfo.new"
mv "$dorinfo.new" "$dorinfo"
# The fourth line names the port (COM1): its last character is the number.
port=$(awk 'NR == 4 { sub(/[ \t\r]+$/, ""); print toupper(substr($0, length($0))) }' "$dorinfo")
case $port in [1-9]) ;; *) port=1 ;; esac

server=yakka-demo-caller-$$
path_file=$run/caller-line.path
tm() { tmux -L "$server" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

# Two 80 x 25 panes with their title lines, and the status line under
# them; one 80 x 25 window at a time otherwise, without a status line.
if [ -t 0 ] && [ -t 1 ]; then
  cols=$(tput cols 2>/dev/null || echo 80)
  rows=$(tput lines 2>/dev/null || echo 25)
else
  cols=80 rows=25  # attached later, from a terminal of any size
fi
if [ "$cols" -ge 161 ] && [ "$rows" -ge 27 ]; then
  layout=panes split=-h width=161 height=26
elif [ "$cols" -ge 80 ] && [ "$rows" -ge 53 ]; then
  layout=panes split=-v width=80 height=52
elif [ "$cols" -ge 80 ] && [ "$rows" -ge 25 ]; then
  layout=windows width=80 height=25
else
  die "the terminal is ${cols}x${rows}; the demo needs at least 80x25 (161x27 shows both sides at once)"
fi

q() { printf '%q' "$1"; }
caller_command="$(q "$bin/caller-terminal") $(q "$path_file"); echo; read -r -p 'Enter closes this pane. ' _"

tm -f /dev/null new-session -d -s demo -n caller -x "$width" -y "$height" "$caller_command"
tm set -g default-terminal tmux-256color \; set -sg escape-time 10 \; set -g mouse on
if [ "$layout" = panes ]; then
  tm set -g pane-border-status top \; set -g status-right 'Ctrl-B o: other pane'
  tm select-pane -t demo:caller.0 -T "Caller (Ctrl-] hangs up)"
else
  # Each window keeps 80 x 25 whatever the terminal attaching to it.
  tm set -g status off \; set -g window-size manual
fi

for _ in $(seq 50); do [ -s "$path_file" ] && break; sleep 0.1; done
[ -s "$path_file" ] || die "the caller's terminal did not start"
slave=$(head -n 1 "$path_file")
door_command="cd $(q "$run") && env RA=$(q "$run/") YAKKA_COM$port=$(q "$slave") YAKKA_RUN=$(q "$run/run") \
  $(q "$bin/yakka"); echo; read -r -p 'The door ended. Enter closes this pane. ' _"

if [ "$layout" = panes ]; then
  tm split-window "$split" -t demo:caller.0 "$door_command"
  tm select-pane -t demo:caller.1 -T "Sysop (the door)"
  if [ "$split" = -h ]; then tm resize-pane -t demo:caller.0 -x 80; else tm resize-pane -t demo:caller.0 -y 25; fi
  tm select-pane -t demo:caller.0
else
  tm new-window -d -t demo:1 -n sysop "$door_command"
  tm resize-window -t demo:caller -x 80 -y 25 \; resize-window -t demo:sysop -x 80 -y 25
  tm select-window -t demo:caller
  echo "The caller's terminal first; Ctrl-B n shows the sysop's screen and back."
fi

if [ -t 0 ] && [ -t 1 ]; then
  TMUX='' tm attach -t demo
else
  echo "Not on a terminal: attach with  tmux -L $server attach -t demo"
  trap - EXIT
fi
