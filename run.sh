#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database and
# Settings.ini beside the executable when there are none, and starts the program.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

vcrm_install_deps
vcrm_build

BIN="$VCRM_BUILD/bin"
if [ ! -f "$BIN/Settings.ini" ]; then
  "$VCRM_ROOT/tools/new-settings.sh" "$BIN/Settings.ini"
  echo "Created $BIN/Settings.ini"
fi
DB="$BIN/VantorellCRM.db"
if [ ! -f "$DB" ]; then
  echo "Creating the database $DB."
  echo "You log in as \"Administrator\"; choose that user's password (asked twice, not shown)."
  if ! "$BIN/vantorell-admin" create-db "$DB"; then
    echo "run.sh: the database was not created, so the program cannot start." >&2
    echo "Create it yourself, then run ./run.sh again:" >&2
    echo "  $BIN/vantorell-admin create-db $DB                     (asks on the terminal)" >&2
    echo "  $BIN/vantorell-admin create-db $DB --password-file F   (first line of F)" >&2
    exit 1
  fi
fi

cd "$BIN"
exec ./vantorell-crm "$@"
