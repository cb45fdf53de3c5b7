#!/usr/bin/env bash
# run_jsonrpc.sh EMULATOR HOST: a scripted series of requests (requests.jsonl), a malformed line
# among them, through orvanta-jsonrpc on the emulator; every response line is the one expected.
set -euo pipefail
emulator_bin=$1 host_bin=$2
source "$(dirname "$0")/../../support/emulator_program.sh"
start_emulator "$emulator_bin" --tcp 0 --protocol v2
uri=$(printed_uri '^tcp://127\.0\.0\.1')
ORVANTA_LANG=en "$host_bin" "$uri&timeout=10000" >"$work/out" <"$(dirname "$0")/requests.jsonl"
cat "$work/out"
cat >"$work/expected" <<'RESPONSES'
{"jsonrpc":"2.0","result":null,"id":1}
{"jsonrpc":"2.0","result":0,"id":2}
{"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}}
{"jsonrpc":"2.0","result":true,"id":3}
{"jsonrpc":"2.0","result":0,"id":4}
{"jsonrpc":"2.0","result":0,"id":5}
{"jsonrpc":"2.0","result":"ORVANTA EMULATOR","id":6}
{"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":7}
{"jsonrpc":"2.0","result":0}
{"jsonrpc":"2.0","result":0,"id":8}
RESPONSES
diff "$work/expected" "$work/out"
