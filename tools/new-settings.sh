#!/usr/bin/env bash
# Writes a new Settings.ini for one installation: the embedded database beside
# the program and key seeds of its own for SecuredConnection.rsa, drawn from
# the system's random source, so that no two installations share a key.
# The file is readable by its owner alone. Refuses to replace an existing file.
#
#   tools/new-settings.sh FILE
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 FILE" >&2
  exit 2
fi
out="$1"
if [ -e "$out" ] || [ -L "$out" ]; then
  echo "$0: $out exists already; it is left as it is" >&2
  exit 1
fi

# Keeps the characters of the set from plenty of random bytes and takes the
# first COUNT; a variable, not a pipe into head, so no writer dies of SIGPIPE.
random_chars() {
  local set="$1" count="$2" chars
  chars=$(LC_ALL=C tr -dc "$set" < <(head -c 8192 /dev/urandom))
  if [ "${#chars}" -lt "$count" ]; then
    echo "$0: the random source gave too little" >&2
    exit 1
  fi
  printf '%s' "${chars:0:$count}"
}

# 18 digits; 20 printable characters with no blanks or quotes (an INI value
# loses surrounding blanks and one pair of quotes).
key_number=$(random_chars '0-9' 18)
key_text=$(random_chars 'A-Za-z0-9!#$%&()*+,./:;<=>?@^_{|}~-' 20)

# the program speaks the language of the system locale (Russian or else English)
case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in
  ru*) language=russian ;;
  *) language=english ;;
esac

umask 077
tmp=$(mktemp "$(dirname "$out")/.Settings.ini.XXXXXX")
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<INI
[Connection]
ConnectionString=Provider=SQLite;Data Source=VantorellCRM.db

[Localization]
Language=$language
Charset=1

[AutoUpdate]
Enabled=0

; The two seeds of the key that reads SecuredConnection.rsa (used when
; ConnectionString=SECURED); vantorell-admin secure-connection uses the same.
; Drawn at random for this installation: keep them to yourself.
[SecuredConnection]
KeyNumber=$key_number
KeyText=$key_text
INI
# a hard link fails when the name was taken meanwhile, where mv would replace
ln "$tmp" "$out"
