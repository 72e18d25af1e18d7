#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database and
# Settings.ini beside the executable when there are none, and starts the program.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

BIN="$VCRM_BUILD/bin"
DB="$BIN/VantorellCRM.db"

# The first database needs the administrator's password. Without a terminal
# to ask on, it is the first line of standard input; with neither, stop now
# rather than after a long build.
admin_password=""
if [ ! -f "$DB" ] && [ ! -t 0 ]; then
  IFS= read -r admin_password || true
  if [ -z "$admin_password" ]; then
    echo "run.sh: there is no database yet, and no terminal to ask for the password of" >&2
    echo "its administrator on. Run ./run.sh from a terminal, or give the password as the" >&2
    echo "first line of standard input:  ./run.sh < FILE   (nothing was built or installed)" >&2
    exit 1
  fi
fi

vcrm_install_deps
vcrm_build

if [ ! -f "$BIN/Settings.ini" ]; then
  "$VCRM_ROOT/tools/new-settings.sh" "$BIN/Settings.ini"
  echo "Created $BIN/Settings.ini"
fi
if [ ! -f "$DB" ]; then
  echo "Creating the database $DB."
  if [ -n "$admin_password" ]; then
    echo "You log in as \"Administrator\", with the password read from standard input."
    created() { "$BIN/vantorell-admin" create-db "$DB" --password-stdin <<<"$admin_password"; }
  else
    echo "You log in as \"Administrator\"; choose that user's password (asked twice, not shown)."
    created() { "$BIN/vantorell-admin" create-db "$DB"; }
  fi
  if ! created; then
    echo "run.sh: the database was not created, so the program cannot start." >&2
    echo "Create it yourself, then run ./run.sh again:" >&2
    echo "  $BIN/vantorell-admin create-db $DB                     (asks on the terminal)" >&2
    echo "  $BIN/vantorell-admin create-db $DB --password-file F   (first line of F)" >&2
    exit 1
  fi
fi

cd "$BIN"
exec ./vantorell-crm "$@"
