#!/usr/bin/env bash
# Builds and runs every benchmark; each prints the ratios its goal is stated in.
# Every benchmark runs even when an earlier one fails; the script fails when
# any of them failed or crashed.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

vcrm_install_deps
vcrm_build
failed=()
for b in "$VCRM_BUILD"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  status=0
  "$b" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $(basename "$b") FAILED (exit status $status)"
    failed+=("$(basename "$b")")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
