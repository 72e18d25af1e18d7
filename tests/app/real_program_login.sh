#!/usr/bin/env bash
# Starts the real program on a virtual display, the way a user does after
# run.sh: a fresh database with the administrator's chosen password, the login
# dialog, first a wrong password (the warning box), then the right one; the
# program must then have written the start-of-work row of the change log and
# be showing its main window.
#   real_program_login.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/vantorell-crm" "$bin/VantorellCRM.mld" "$work/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
cat > "$work/Settings.ini" <<INI
[Connection]
ConnectionString=Provider=SQLite;Data Source=VantorellCRM.db
[Localization]
Language=english
INI
printf 'chosen at first run\n' | "$bin/vantorell-admin" create-db "$work/VantorellCRM.db" --password-stdin >/dev/null

cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
cd "$1"
# the test run's offscreen platform would keep the windows off the virtual display
QT_QPA_PLATFORM=xcb ./vantorell-crm noupdate & pid=$!
# a step that fails ends the script: the program must not outlive it (it would
# hold the test's output open and stall the run)
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for() { # title, seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2; return 1
}
# without a window manager the keys go to the window that has the focus: give it to the newest
focus() { xdotool windowfocus "$(xdotool search --onlyvisible --name "^$1\$" | tail -1)"; sleep 0.5; }
wait_for "Vantorell CRM" 30
sleep 2
focus "Vantorell CRM"
xdotool type --delay 20 "wrong password"; xdotool key Return
wait_for "Warning" 30
focus "Warning"
xdotool key Return
sleep 1
focus "Vantorell CRM"
xdotool key ctrl+a; xdotool type --delay 20 "chosen at first run"; xdotool key Return
for ((i = 0; i < 300; i++)); do
  rows=$(sqlite3 VantorellCRM.db "select count(*) from cm_ChangeLog where Description like 'UserName: %'" 2>/dev/null || echo 0)
  [ "$rows" = 1 ] && break
  sleep 0.1
done
[ "$rows" = 1 ] || { echo "the program did not log in" >&2; kill $pid; exit 1; }
sleep 1
kill -0 $pid || { echo "the program ended after the login" >&2; exit 1; }
xdotool search --onlyvisible --name "^Vantorell CRM\$" >/dev/null || { echo "no main window" >&2; kill $pid; exit 1; }
kill $pid; wait $pid 2>/dev/null || true
echo "logged in through the real login dialog"
SESSION
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/session.sh" "$work"
