# Shared by run.sh and test.sh: installs what the build needs and builds.
# shellcheck shell=bash

VCRM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VCRM_BUILD="${VCRM_BUILD:-$VCRM_ROOT/build}"

# Debian 12 packages the build, the tests and the program need.
VCRM_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config mold
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  qt6-translations-l10n
  libsqlite3-dev sqlite3 libssl-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  omniidl libomniorb4-dev omniorb
  libxlsxwriter-dev zlib1g-dev
  qt6-declarative-dev
  libvmime-dev python3-aiosmtpd dovecot-pop3d openssl
  postgresql libpq-dev libqt6sql6-psql
  qtkeychain-qt6-dev xvfb xdotool
  qt6-charts-dev
  qt6-multimedia-dev
  qt6-webengine-dev
  dbus-daemon
  libical-dev radicale
)

vcrm_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

vcrm_install_deps() {
  local missing=()
  local p
  for p in "${VCRM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    vcrm_sudo apt-get update
    vcrm_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

vcrm_build() {
  # The compiler cache lives outside the tree; precompiled headers need these
  # sloppiness settings to be cacheable.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # paths relative to the checkout: another clone of the tree (CI's) hits the same cache
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VCRM_ROOT}"
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  # the build folder's own path stays out of the hash (debug information
  # would name it), so a second clone gets its objects from the cache too
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
  if [ ! -f "$VCRM_BUILD/build.ninja" ]; then
    vcrm_build_locale cmake -S "$VCRM_ROOT" -B "$VCRM_BUILD" -G Ninja "$@"
  fi
  # An incremental build can keep a stale AUTOGEN stamp after sources that
  # include their moc file are added; moc then never writes it. Dropping the
  # stamps makes moc re-check (cheap: unchanged files are not re-run).
  find "$VCRM_BUILD" -path "*_autogen/timestamp" -delete 2>/dev/null || true
  vcrm_build_locale cmake --build "$VCRM_BUILD"
}

# Runs a build step under one fixed locale, whatever the user's. The compiler
# cache hashes the locale variables, so a clone built by `LANG=ru_RU.UTF-8
# ./run.sh` would otherwise miss everything another locale compiled, and
# ./run.sh and ./test.sh would not share their objects. Only the build sees it:
# the program still starts in the user's locale.
vcrm_build_locale() {
  local unset=() v
  for v in LANGUAGE LC_ALL LC_CTYPE LC_MESSAGES LC_COLLATE LC_NUMERIC LC_TIME LC_MONETARY \
           LC_PAPER LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION; do
    unset+=(-u "$v")
  done
  env "${unset[@]}" LANG=C.UTF-8 "$@"
}
