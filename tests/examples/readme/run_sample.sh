#!/usr/bin/env bash
# run_sample.sh EMULATOR SAMPLE: the README's usage sample sells its item on the emulator, in the
# packet framing its default URI names.
set -euo pipefail
emulator_bin=$1 sample_bin=$2
work=$(mktemp -d)
trap 'kill $emulator 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export ORVANTA_LOG_PATH=$work/orvanta.log
"$emulator_bin" --tcp 0 --protocol v2 >"$work/uris" &
emulator=$!
uri=""
for _ in $(seq 100); do
  uri=$(grep -m1 '^tcp://127\.0\.0\.1' "$work/uris" || true)
  [ -n "$uri" ] && break
  sleep 0.1
done
[ -n "$uri" ] || { echo "the emulator printed no URI"; exit 1; }
"$sample_bin" "$uri&timeout=10000" | tee "$work/out"
grep -q "^register: ORVANTA EMULATOR$" "$work/out"
grep -q "^change: 450 kopecks$" "$work/out"
