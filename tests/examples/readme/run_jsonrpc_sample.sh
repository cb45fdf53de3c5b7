#!/usr/bin/env bash
# run_jsonrpc_sample.sh README EMULATOR HOST: the README's JSON-RPC command line, taken from the
# README as it stands, with its host program and port put in, answers every request on the
# emulator.
set -euo pipefail
readme=$1 emulator_bin=$2 host_bin=$3
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0 --protocol v2
uri=$(printed_uri '^tcp://127\.0\.0\.1')
port=${uri#tcp://127.0.0.1:}
port=${port%%\?*}
# The indented block from its printf line to the line that runs the host.
awk '/^    printf .*jsonrpc/ { on = 1 } on { print substr($0, 5) } on && /orvanta-jsonrpc/ { exit }' "$readme" |
  sed -e "s#build/release/examples/orvanta-jsonrpc#$host_bin#" -e "s#PORT#$port#" >"$work/sample.sh"
cat "$work/sample.sh"
grep -q "$host_bin" "$work/sample.sh" || { echo "no JSON-RPC command line in $readme" >&2; exit 1; }
bash "$work/sample.sh" >"$work/out"
cat "$work/out"
cat >"$work/expected" <<'RESPONSES'
{"jsonrpc":"2.0","result":null,"id":1}
{"jsonrpc":"2.0","result":0,"id":2}
{"jsonrpc":"2.0","result":0,"id":3}
RESPONSES
diff "$work/expected" "$work/out"
