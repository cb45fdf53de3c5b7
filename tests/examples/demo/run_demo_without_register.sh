#!/usr/bin/env bash
# run_demo_without_register.sh EMULATOR DEMO: with the register gone, the demo says which step
# failed, with the result code and its text, and exits non-zero.
set -euo pipefail
emulator_bin=$1 demo_bin=$2
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0
uri=$(printed_uri '^tcp://127\.0\.0\.1')
kill "$emulator"
wait "$emulator" 2>/dev/null || true
if ORVANTA_LANG=en "$demo_bin" "$uri&timeout=2000" >"$work/out" 2>&1; then
  echo "the demo succeeded without a register"; cat "$work/out"; exit 1
fi
grep -q "^connect failed: -1 Inout error$" "$work/out" || { cat "$work/out"; exit 1; }
