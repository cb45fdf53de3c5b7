#!/usr/bin/env bash
# run_sample.sh EMULATOR SAMPLE [ARGS...]: the README's usage sample (a program, or a command
# such as a JVM with its options and class) sells its item on the emulator, in the packet
# framing its default URI names, given as the sample's last argument.
set -euo pipefail
emulator_bin=$1
shift
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0 --protocol v2
uri=$(printed_uri '^tcp://127\.0\.0\.1')
"$@" "$uri&timeout=10000" | tee "$work/out"
grep -q "^register: ORVANTA EMULATOR$" "$work/out"
grep -q "^change: 450 kopecks$" "$work/out"
