#!/usr/bin/env bash
# Runs the demo door with a caller on the line: a tmux window with the
# caller's terminal (bin/caller-terminal, on a pty) in one pane and the
# sysop's screen (the door) in the other, side by side when the terminal is
# at least 161 columns wide, else one above the other. The door runs on a
# scratch copy of demo/ in build/demo-caller-run/, whose DORINFO1.DEF says
# "38400 BAUD" so that the door takes the caller's line (YAKKA_COMn = the
# pty) instead of local mode.
#
# Keys: Ctrl-B o moves between the panes (or click one); Ctrl-] in the
# caller's pane hangs the caller up; Ctrl-B d leaves tmux.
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

cols=$(tput cols 2>/dev/null || echo 80)
# Room for two 80 x 25 panes and their title lines.
if [ "$cols" -ge 161 ]; then split=-h width=161 height=26; else split=-v width=80 height=52; fi

q() { printf '%q' "$1"; }
tm -f /dev/null new-session -d -s demo -x "$width" -y "$height" \
  "$(q "$bin/caller-terminal") $(q "$path_file"); echo; read -r -p 'Enter closes this pane. ' _"
tm set -g default-terminal tmux-256color \; set -sg escape-time 10 \; set -g mouse on \
  \; set -g pane-border-status top \; set -g status-right 'Ctrl-B o: other pane'
tm select-pane -t demo:0.0 -T "Caller (Ctrl-] hangs up)"

for _ in $(seq 50); do [ -s "$path_file" ] && break; sleep 0.1; done
[ -s "$path_file" ] || die "the caller's terminal did not start"
slave=$(head -n 1 "$path_file")

tm split-window "$split" -t demo:0.0 \
  "cd $(q "$run") && env RA=$(q "$run/") YAKKA_COM$port=$(q "$slave") $(q "$bin/yakka"); \
   echo; read -r -p 'The door ended. Enter closes this pane. ' _"
tm select-pane -t demo:0.1 -T "Sysop (the door)"
if [ "$split" = -h ]; then tm resize-pane -t demo:0.0 -x 80; else tm resize-pane -t demo:0.0 -y 25; fi

if [ -t 0 ] && [ -t 1 ]; then
  TMUX='' tm attach -t demo
else
  echo "Not on a terminal: attach with  tmux -L $server attach -t demo"
  trap - EXIT
fi
