#!/bin/bash
# kahost listens on a free port; kaclient plays 64 clients through 8 games
# against it; then kahost gets SIGTERM and must end its games, free its pools
# and exit 0. Its translated tables, saves and log go to a temporary folder
# of its own, removed at the end. Usage: EndToEnd.sh <kahost> <kaclient>
set -u
KAHOST=$1
KACLIENT=$2
DIR=$(mktemp -d)
HOST_PID=
cleanup() {
    if [ -n "$HOST_PID" ] && kill -0 "$HOST_PID" 2>/dev/null; then
        kill -KILL "$HOST_PID"
    fi
    rm -rf "$DIR"
}
trap cleanup EXIT
fail() {
    echo "EndToEnd: $*" >&2
    echo "--- kahost stdout" >&2; cat "$DIR/out" >&2
    echo "--- kahost stderr (last lines)" >&2; tail -20 "$DIR/err" >&2
    exit 1
}

"$KAHOST" --listen 127.0.0.1:0 --port-file "$DIR/port" --workers 2 --tables "$DIR/tables" --saves "$DIR/saves" \
    --log-file "$DIR/kalog.txt" >"$DIR/out" 2>"$DIR/err" &
HOST_PID=$!
for _ in $(seq 1200); do
    [ -s "$DIR/port" ] && break
    kill -0 "$HOST_PID" 2>/dev/null || fail "kahost ended before it listened"
    sleep 0.1
done
[ -s "$DIR/port" ] || fail "kahost wrote no port file"
PORT=$(cat "$DIR/port")
grep -qF "into $DIR/tables" "$DIR/out" || fail "kahost did not translate the tables into the test's own folder"

timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 64 --games 8 || fail "kaclient failed ($?)"

kill -TERM "$HOST_PID"
for _ in $(seq 300); do
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$HOST_PID" 2>/dev/null && fail "kahost did not stop within 30 s of SIGTERM"
wait "$HOST_PID"
STATUS=$?
HOST_PID=
[ "$STATUS" -eq 0 ] || fail "kahost exited with $STATUS"
tail -1 "$DIR/out" | grep -q "pools freed" || fail "kahost's last line is not the pools freed line"
echo "EndToEnd: kaclient and kahost exited 0; $(tail -1 "$DIR/out")"
