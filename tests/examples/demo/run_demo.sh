#!/usr/bin/env bash
# run_demo.sh EMULATOR DEMO FRAMING: the demo must sell its receipt and report the change and
# the document number.
set -euo pipefail
emulator_bin=$1 demo_bin=$2 framing=$3
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0 --protocol "$framing"
uri=$(printed_uri '^tcp://127\.0\.0\.1')
"$demo_bin" "$uri" | tee "$work/out"
grep -q "^register: " "$work/out"
grep -q "^shift opened$" "$work/out"
grep -q "Хлеб ржаной: 1 x 45.50 = 45.50" "$work/out"
grep -q "^total 225.30, paid 300.00, change 74.70, document [0-9][0-9]*$" "$work/out"
grep -q "^shift closed$" "$work/out"
