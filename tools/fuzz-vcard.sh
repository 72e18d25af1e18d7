#!/bin/bash
# Builds the vCard reader under libFuzzer with ASan and UBSan (clang) and runs
# it on the corpus in tests/sync/vcard-corpus for a given number of seconds
# (600 unless told). New inputs go to a scratch folder, not into the corpus.
#   tools/fuzz-vcard.sh [seconds] [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
out="${2:-$(mktemp -d /tmp/vcrm-fuzz.XXXXXX)}"
# clang is needed only here, so the everyday build does not install it
if ! command -v clang++ >/dev/null; then
  source "$root/tools/common.sh"
  vcrm_sudo apt-get update
  vcrm_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang
fi
mkdir -p "$out/corpus"
cp "$root"/tests/sync/vcard-corpus/* "$out/corpus/"
clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" $(pkg-config --cflags Qt6Core) \
  "$root/src/sync/VCardFuzz.cpp" "$root/src/sync/VCard.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/fuzz_vcard"
cd "$out"
./fuzz_vcard -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 corpus
echo "fuzz run of ${seconds}s finished; findings (crash-*, leak-*) would be in $out"
