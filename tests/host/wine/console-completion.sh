#!/usr/bin/env bash
# Tab at qzhost.exe's prompt in a console: qzhost.exe runs under Wine in a terminal (a tmux
# session on a server of its own), keys are typed into it and the screen is read back:
#   - one completion is put in with a blank after it (a command, then a caption);
#   - several that agree no further are listed, and the prompt comes back with the line;
#   - a caption with a blank is put in quoted;
#   - Ctrl-D then Enter ends the session, with exit status 0.
#
#   console-completion.sh WINE_RUN QZHOST WORK
set -euo pipefail
[ $# -eq 3 ] || {
  echo "usage: console-completion.sh WINE_RUN QZHOST WORK" >&2
  exit 2
}
wine_run=$1 qzhost=$2 work=$3
command -v tmux >/dev/null || {
  echo "console-completion: tmux is missing (scripts/setup windows installs it)" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
server="qz-console-$$"
tmux() { command tmux -L "$server" "$@"; }
trap 'tmux kill-server >/dev/null 2>&1 || true' EXIT

fail() {
  echo "console-completion: $*; the screen:" >&2
  tmux capture-pane -p -t qz >&2 || true
  exit 1
}
# Waits up to 60 s for text on the screen.
wait_for() {
  for _ in $(seq 1 600); do
    tmux capture-pane -p -t qz | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "'$1' did not appear within 60 s"
}
# Waits up to 60 s for the line the cursor is on to be the text given, the cursor after it:
# trailing blanks show only in where the cursor stands.
wait_for_line() {
  local shown=${1%"${1##*[! ]}"} y x line
  for _ in $(seq 1 600); do
    read -r y x < <(tmux display-message -p -t qz '#{cursor_y} #{cursor_x}')
    line=$(tmux capture-pane -p -t qz | sed -n "$((y + 1))p")
    [ "$line" = "$shown" ] && [ "$x" = "${#1}" ] && return 0
    sleep 0.1
  done
  fail "the line '$1' with the cursor after it did not appear within 60 s"
}

hive="Z:${work//\//\\}\\hive.db"
tmux new-session -d -s qz -x 150 -y 50 \
  "'$wine_run' '$qzhost' --headless --registry '$hive'; echo \"EXITED \$?\"; sleep 120"
wait_for_line "qzhost> "
tmux send-keys -t qz "men" Tab
wait_for_line "qzhost> menu "
tmux send-keys -t qz "&He" Tab
wait_for_line "qzhost> menu &Help "
tmux send-keys -t qz Enter
wait_for "&About...  [HelpAboutItem]"
tmux send-keys -t qz "menu &" Tab
wait_for "&File  &Edit  &Search  &View  &Project  &Run  &Component  &Database  &Tools  &Help"
tmux send-keys -t qz "T" Tab
wait_for_line "qzhost> menu &Tools "
tmux send-keys -t qz "Re" Tab
wait_for_line "qzhost> menu &Tools 'Re&fresh QZ Expert' "
tmux send-keys -t qz Enter
# Refresh has no items: the command shows none, and the prompt comes back.
wait_for_line "qzhost> "
tmux send-keys -t qz C-d
tmux send-keys -t qz Enter
wait_for "EXITED "
tmux capture-pane -p -t qz | grep -qx "EXITED 0 *" || fail "qzhost.exe did not end with status 0"
echo "console-completion: Tab completed and listed at qzhost.exe's prompt in a console"
