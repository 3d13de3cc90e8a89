#!/usr/bin/env bash
# The JACK server of the MIDI tests: a dummy-driver server under a private name.
#   jack_server.sh start FOLDER NAME   starts it and waits until it answers
#   jack_server.sh stop FOLDER         stops the server that start left in FOLDER
set -uo pipefail
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
folder=$2
case $1 in
start)
  mkdir -p "$folder"
  export JACK_DEFAULT_SERVER=$3
  if [ -f "$folder/jackd.pid" ]; then kill "$(cat "$folder/jackd.pid")" 2>/dev/null; sleep 0.5; fi
  setsid jackd --no-realtime --timeout 5000 -d dummy -r 48000 -p 1024 >"$folder/jackd.log" 2>&1 </dev/null &
  echo $! >"$folder/jackd.pid"
  for _ in $(seq 100); do
    if jack_lsp >/dev/null 2>&1; then echo "jackd $JACK_DEFAULT_SERVER up"; exit 0; fi
    sleep 0.1
  done
  echo "jackd did not answer:"; cat "$folder/jackd.log"; exit 1
  ;;
stop)
  [ -f "$folder/jackd.pid" ] || exit 0
  pid=$(cat "$folder/jackd.pid")
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  rm -f "$folder/jackd.pid"
  ;;
esac
