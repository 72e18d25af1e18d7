#!/usr/bin/env bash
# Builds and runs every benchmark; each prints the ratios its goal is stated in.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

vcrm_install_deps
vcrm_build
for b in "$VCRM_BUILD"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
