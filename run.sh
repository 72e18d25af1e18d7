#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database and
# Settings.ini beside the executable when there are none, and starts the program.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

vcrm_install_deps
vcrm_build

BIN="$VCRM_BUILD/bin"
if [ ! -f "$BIN/Settings.ini" ]; then
  cat > "$BIN/Settings.ini" <<'INI'
[Connection]
ConnectionString=Provider=SQLite;Data Source=VantorellCRM.db

[Localization]
Language=english
Charset=1

[AutoUpdate]
Enabled=0
INI
  echo "Created $BIN/Settings.ini"
fi
if [ ! -f "$BIN/VantorellCRM.db" ] && [ -x "$BIN/vantorell-admin" ]; then
  echo "Creating the database $BIN/VantorellCRM.db"
  "$BIN/vantorell-admin" create-db "$BIN/VantorellCRM.db"
fi

cd "$BIN"
exec ./vantorell-crm "$@"
