#!/usr/bin/env bash
# Runs the demo door with a caller on the line and no sysop's terminal at
# all, as a BBS daemon starts it, and the web console to answer it from a
# browser. A tmux window shows the caller's terminal (bin/caller-terminal,
# on a pty) above and yakkaweb's log below. The door runs on a scratch copy
# of demo/ in build/demo-web-run/ with "38400 BAUD", its console socket in
# build/demo-web-run/run/.
#
# Open the address printed (default http://127.0.0.1:8023/) and log in as
# "sysop" with the password printed; DEMO_WEB_PASSWORD chooses it and
# DEMO_WEB_LISTEN the address. Page the sysop as the caller, then click the
# node in the browser. Ctrl-] in the caller's pane hangs up; Ctrl-B d
# leaves tmux (the door and yakkaweb end with the tmux server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/bin

die() { echo "demo-web: $*" >&2; exit 1; }
BUILD_DIR=$build "$root/scripts/setup.sh" yakka yakkaweb caller-terminal
for program in yakka yakkaweb caller-terminal; do
  [ -x "$bin/$program" ] || die "$bin/$program is missing: build first (scripts/setup.sh)"
done
demo=${DEMO_DIR:-$root/demo}
[ -n "$(ls -A "$demo" 2>/dev/null)" ] || die "the demo system in $demo is missing"

run=$build/demo-web-run
rm -rf "$run"
mkdir -p "$run/system" "$run/run"
chmod 0700 "$run/run"
cp -R "$demo/." "$run/system/"
dorinfo=$(find "$run/system" -maxdepth 1 -iname dorinfo1.def | head -n 1)
[ -n "$dorinfo" ] || die "demo/ has no DORINFO1.DEF"
awk 'NR == 5 { cr = sub(/\r$/, ""); print "38400 BAUD" (cr ? "\r" : ""); next } { print }' \
  "$dorinfo" > "$dorinfo.new"
mv "$dorinfo.new" "$dorinfo"

listen=${DEMO_WEB_LISTEN:-127.0.0.1:8023}
password=${DEMO_WEB_PASSWORD:-$(head -c 12 /dev/urandom | base64 | tr -d '/+=')}
printf '%s\n' "$password" | "$bin/yakkaweb" --add-user sysop --accounts "$run/accounts" >/dev/null

server=yakka-demo-web-$$
path_file=$run/caller-line.path
tm() { tmux -L "$server" "$@"; }
# tmux leaves its socket file behind after kill-server.
socket=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server
trap 'tm kill-server 2>/dev/null || true; rm -f "$socket"' EXIT
q() { printf '%q' "$1"; }

tm -f /dev/null new-session -d -s demo -x 80 -y 40 \
  "$(q "$bin/caller-terminal") $(q "$path_file"); echo; read -r -p 'Enter closes this pane. ' _"
tm set -g default-terminal tmux-256color \; set -sg escape-time 10 \; set -g mouse on \
  \; set -g pane-border-status top
tm select-pane -t demo:0.0 -T "Caller (Ctrl-] hangs up)"
for _ in $(seq 50); do [ -s "$path_file" ] && break; sleep 0.1; done
[ -s "$path_file" ] || die "the caller's terminal did not start"
slave=$(head -n 1 "$path_file")

# The door: no terminal, standard input from /dev/null.
tm split-window -v -t demo:0.0 \
  "cd $(q "$run/system") && env RA=$(q "$run/system/") YAKKA_COM1=$(q "$slave") \
     YAKKA_RUN=$(q "$run/run") setsid $(q "$bin/yakka") < /dev/null > $(q "$run/door.out") 2>&1 & \
   env YAKKA_RUN=$(q "$run/run") $(q "$bin/yakkaweb") --listen $(q "$listen") \
     --accounts $(q "$run/accounts")"
tm select-pane -t demo:0.1 -T "yakkaweb: http://$listen/  sysop / $password"
tm resize-pane -t demo:0.0 -y 25

echo "Web console: http://$listen/  (log in as sysop, password $password)"
if [ -t 0 ] && [ -t 1 ]; then
  TMUX='' tm attach -t demo
else
  echo "Not on a terminal: attach with  tmux -L $server attach -t demo"
  trap - EXIT
fi
