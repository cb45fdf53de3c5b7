#!/usr/bin/env bash
# run_demo_after_reset.sh EMULATOR DEMO: a demo cut short in its receipt leaves the register with
# a shift and a receipt open, so the next run fails; the control socket's "reset" gives a
# register on which the demo runs through again, without restarting the emulator.
set -euo pipefail
emulator_bin=$1 demo_bin=$2
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0 --control 0
uri=$(printed_uri '^tcp://127\.0\.0\.1')
control_port=$(printed_uri '^control://' | sed 's/.*://')

# One control line, which must be answered OK.
control() {
  exec 3<>"/dev/tcp/127.0.0.1/$control_port"
  printf '%s\n' "$1" >&3
  local reply
  read -r -t 5 reply <&3
  exec 3<&-
  [ "$reply" = OK ] || { echo "control '$1' answered '$reply'"; exit 1; }
}

# The receipt's closing is refused once: the demo stops with its shift and receipt open.
control "fault result code=85 value=80"
if "$demo_bin" "$uri" >"$work/first" 2>&1; then echo "the interrupted demo succeeded"; cat "$work/first"; exit 1; fi
grep -q "close receipt failed: 80" "$work/first" || { cat "$work/first"; exit 1; }
# Run again on that register, it cannot even open its shift.
if "$demo_bin" "$uri" >"$work/second" 2>&1; then echo "the demo ran on an open shift"; exit 1; fi
grep -q "open shift failed" "$work/second" || { cat "$work/second"; exit 1; }

control "reset"
"$demo_bin" "$uri" | tee "$work/out"
grep -q "^shift opened$" "$work/out"
grep -q "^total 225.30, paid 300.00, change 74.70, document [0-9][0-9]*$" "$work/out"
grep -q "^shift closed$" "$work/out"
