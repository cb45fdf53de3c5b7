#!/usr/bin/env bash
# run_demo.sh EMULATOR DEMO FRAMING: the demo must sell its receipt and report the change and
# the document number.
set -euo pipefail
emulator_bin=$1 demo_bin=$2 framing=$3
work=$(mktemp -d)
trap 'kill $emulator 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export ORVANTA_LOG_PATH=$work/orvanta.log
"$emulator_bin" --tcp 0 --protocol "$framing" >"$work/uris" &
emulator=$!
uri=""
for _ in $(seq 100); do
  uri=$(grep -m1 '^tcp://127\.0\.0\.1' "$work/uris" || true)
  [ -n "$uri" ] && break
  sleep 0.1
done
[ -n "$uri" ] || { echo "the emulator printed no URI"; exit 1; }
"$demo_bin" "$uri" | tee "$work/out"
grep -q "^register: " "$work/out"
grep -q "^shift opened$" "$work/out"
grep -q "Хлеб ржаной: 1 x 45.50 = 45.50" "$work/out"
grep -q "^total 225.30, paid 300.00, change 74.70, document [0-9][0-9]*$" "$work/out"
grep -q "^shift closed$" "$work/out"
