#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (widgets offscreen).
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"

vcrm_install_deps
vcrm_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$VCRM_BUILD" --output-on-failure -j "$(nproc)" "$@"
