# Sourced by the tests' shell scripts that run the emulator program beside another program.
#
#   start_emulator EMULATOR [OPTIONS...]  starts it in the background with the driver's log in
#                                         $work, a temporary directory; both go at exit
#   printed_uri PATTERN                   the first line it printed that matches PATTERN, once
#                                         it is there (a failure after 10 s)
start_emulator() {
  local program=$1
  shift
  work=$(mktemp -d)
  trap 'kill $emulator 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  export ORVANTA_LOG_PATH=$work/orvanta.log
  "$program" "$@" >"$work/uris" &
  emulator=$!
}

printed_uri() {
  local line
  for _ in $(seq 100); do
    line=$(grep -m1 "$1" "$work/uris" || true)
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    kill -0 "$emulator" 2>/dev/null || break
    sleep 0.1
  done
  echo "the emulator printed no line matching $1" >&2
  return 1
}
