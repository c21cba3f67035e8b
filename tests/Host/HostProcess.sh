#!/bin/bash
# kahost and kaclient as people run them: arguments, tables the rules cannot
# use, a log or save folder that cannot be written, translated tables reused
# only while their text is the same, characters of a local server across
# restarts, saves that fail or cannot be read and joins refused, a log that
# fills, a file size limit, two kaclient runs at once, a name already
# playing, a bad kaserver.ini line.
# Usage: HostProcess.sh <kahost> <kaclient> <data>
set -u
HOST_LIMIT=
KAHOST=$(realpath "$1")
KACLIENT=$(realpath "$2")
DATA=$(realpath "$3")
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
    echo "HostProcess: $*" >&2
    for f in "$DIR"/out "$DIR"/err; do [ -f "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
    exit 1
}
# Starts kahost listening with the arguments given (later ones override the
# defaults here); waits for its port. With HOST_LIMIT set, kahost runs under
# that file size limit (in 512-byte blocks, as sh's ulimit -f counts), whose
# signal it does not find ignored.
start_host() {
    rm -f "$DIR/port"
    local LIMITED=()
    # shellcheck disable=SC2016 # expanded by the inner sh
    [ -n "$HOST_LIMIT" ] && LIMITED=(sh -c 'ulimit -f "$0" && exec "$@"' "$HOST_LIMIT")
    ${LIMITED[@]+"${LIMITED[@]}"} "$KAHOST" --listen 127.0.0.1:0 --port-file "$DIR/port" --tables "$DIR/tables" --log-file "$DIR/kalog.txt" \
        --saves "$DIR/saves" "$@" >"$DIR/out" 2>"$DIR/err" &
    HOST_PID=$!
    for _ in $(seq 1200); do
        [ -s "$DIR/port" ] && break
        kill -0 "$HOST_PID" 2>/dev/null || fail "kahost ended before it listened"
        sleep 0.1
    done
    [ -s "$DIR/port" ] || fail "kahost wrote no port file"
    PORT=$(cat "$DIR/port")
}
stop_host() {
    kill -TERM "$HOST_PID"
    wait "$HOST_PID"
    local STATUS=$?
    HOST_PID=
    [ "$STATUS" -eq 0 ] || fail "kahost exited with $STATUS after SIGTERM"
}

# Arguments: --help exits 0 and tells where things go; a bad argument is
# named on the first line and exits 2.
"$KAHOST" --help >"$DIR/out" 2>"$DIR/err" || fail "kahost --help exited $?"
for WORD in "--data DIR" "--tables DIR" "--saves DIR" "--log-file F"; do
    grep -q -- "$WORD" "$DIR/out" || fail "kahost --help does not tell of $WORD"
done
"$KACLIENT" --help >"$DIR/out" 2>"$DIR/err" || fail "kaclient --help exited $?"
grep -q "at most 8 clients" "$DIR/out" || fail "kaclient --help does not tell that a game holds at most 8 clients"
grep -q "localhost" "$DIR/out" || fail "kaclient --help does not tell that localhost is taken"
grep -q "what the number means" "$DIR/out" || fail "kaclient --help does not tell that join errors are explained"
"$KAHOST" --help >"$DIR/out" 2>"$DIR/err" || fail "kahost --help exited $?"
for WORD in "localhost" "for a server only" "refused joins" "saves that fail" "what the number means"; do
    grep -q -- "$WORD" "$DIR/out" || fail "kahost --help does not tell of $WORD"
done
while IFS='|' read -r PROGRAM ARGS EXPECTED; do
    # shellcheck disable=SC2086
    "$PROGRAM" $ARGS >"$DIR/out" 2>"$DIR/err"
    STATUS=$?
    [ "$STATUS" -eq 2 ] || fail "$PROGRAM $ARGS exited $STATUS, not 2"
    head -1 "$DIR/err" | grep -qF -- "$EXPECTED" || fail "$PROGRAM $ARGS: first line is not '$EXPECTED'"
    grep -q "^usage:" "$DIR/err" || fail "$PROGRAM $ARGS printed no usage"
done <<CASES
$KAHOST|--bogus|kahost: unknown argument '--bogus'
$KAHOST|--workers abc|kahost: --workers needs a whole number from 0 to 64, not 'abc'
$KAHOST|--listen 127.0.0.1|kahost: --listen needs ADDR:PORT
$KAHOST|--saves|kahost: --saves needs a value
$KAHOST|--local|kahost: --local is for a server: it needs --listen ADDR:PORT
$KAHOST|--port-file $DIR/port|kahost: --port-file is for a server: it needs --listen ADDR:PORT
$KAHOST|--workers 2 --max-connections 4|kahost: --max-connections is for a server: it needs --listen ADDR:PORT
$KAHOST|--listen example:4000|kahost: --listen needs ADDR:PORT (an IPv4 address or localhost
$KACLIENT|--connect example:4000|kaclient: --connect needs ADDR:PORT (an IPv4 address or localhost
$KACLIENT|--connect 127.0.0.1:1 --clients 9 --games 1|kaclient: 1 games take 1 to 8 clients, not 9
$KACLIENT|--bogus|kaclient: unknown argument '--bogus'
CASES

# Tables the rules cannot use: the server does not start, and says which file.
EXCEL=DATA/GLOBAL/EXCEL
while IFS='|' read -r CASE EXPECTED; do
    rm -rf "$DIR/data" "$DIR/tables"
    cp -r "$DATA" "$DIR/data"
    case $CASE in
    corrupt) head -c 3000 /dev/urandom >"$DIR/data/$EXCEL/levels.txt" ;;
    missing) rm "$DIR/data/$EXCEL/monstats.txt" ;;
    empty) : >"$DIR/data/$EXCEL/skills.txt" ;;
    # The town's preset row loses its LevelId: the first join would end the server.
    unclaimed) awk -F'\t' -v OFS='\t' 'NR == 2 { $3 = "" } { print }' "$DATA/$EXCEL/lvlprest.txt" \
        >"$DIR/data/$EXCEL/lvlprest.txt" ;;
    esac
    "$KAHOST" --listen 127.0.0.1:0 --data "$DIR/data" --tables "$DIR/tables" --saves "$DIR/saves" --quiet-log \
        >"$DIR/out" 2>"$DIR/err"
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "$CASE table: kahost exited $STATUS, not 1"
    grep -qE "$EXPECTED" "$DIR/err" || fail "$CASE table: no line matches '$EXPECTED'"
    grep -q "not starting" "$DIR/err" || fail "$CASE table: kahost did not say it does not start"
    grep -q "listening" "$DIR/out" && fail "$CASE table: kahost listened"
done <<CASES
corrupt|levels\.txt: row [0-9]+ \(line [0-9]+.*\) holds the control byte
missing|monstats\.txt: not found
empty|skills\.txt: the file is empty
unclaimed|Table 'levels' row 1: preset level 1 has no lvlprest row whose LevelId is 1
CASES
rm -rf "$DIR/data" "$DIR/tables"

# A log file or save folder the server cannot write: it does not start, and
# says so in one line that names the file or folder and why. (/sys takes no
# new file even from root.)
echo "a regular file" >"$DIR/afile"
while IFS='|' read -r ARGS EXPECTED; do
    # shellcheck disable=SC2086
    timeout 60 "$KAHOST" --listen 127.0.0.1:0 --tables "$DIR/tables" --log-file "$DIR/kalog.txt" \
        --saves "$DIR/saves" $ARGS >"$DIR/out" 2>"$DIR/err"
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "kahost $ARGS exited $STATUS, not 1"
    [ "$(wc -l <"$DIR/err")" -eq 1 ] || fail "kahost $ARGS did not refuse in one line"
    grep -qF -- "$EXPECTED" "$DIR/err" || fail "kahost $ARGS: the line is not '$EXPECTED'"
    grep -q "not starting" "$DIR/err" || fail "kahost $ARGS did not say it does not start"
    grep -q "listening" "$DIR/out" && fail "kahost $ARGS listened"
done <<CASES
--log-file $DIR/afile/log.txt|kahost: cannot write the log file $DIR/afile/log.txt: Not a directory
--local --saves /sys|kahost: cannot make a file in the save folder /sys: 
--local --saves $DIR/afile/saves|kahost: cannot make the save folder $DIR/afile/saves: Not a directory
--log-file /dev/full|kahost: cannot write the log file /dev/full: No space left on device
CASES
rm -rf "$DIR/tables" "$DIR/saves" "$DIR/kalog.txt"

# A translation that a file size limit cuts short (the server does not end at
# the signal such a limit sends): the server does not start, names the file it
# could not write and why, and leaves nothing that the next start takes for
# a whole translation.
sh -c 'ulimit -f 8 && exec "$@"' sh "$KAHOST" --listen 127.0.0.1:0 --tables "$DIR/limited" --saves "$DIR/saves" \
    --quiet-log >"$DIR/out" 2>"$DIR/err"
STATUS=$?
[ "$STATUS" -eq 1 ] || fail "a translation past a file size limit: kahost exited $STATUS, not 1"
grep -qE "cannot write $DIR/limited/[^ ]+: File too large" "$DIR/err" ||
    fail "a translation past a file size limit: kahost did not name the file and why"
grep -q "listening" "$DIR/out" && fail "a translation past a file size limit: kahost listened"
start_host --tables "$DIR/limited" --quiet-log
grep -q "translating the tables" "$DIR/out" || fail "the start after a translation cut short did not translate again"
stop_host
rm -rf "$DIR/limited" "$DIR/saves"

# Translated tables are reused only while what they were made from is the
# same: a table changed, put back from an older copy by mv, or an older file
# added translates them again, whatever the files' times; a table removed
# stops the start rather than serve its earlier translation.
rm -rf "$DIR/data" "$DIR/stamped"
cp -r "$DATA" "$DIR/data"
cp -p "$DIR/data/$EXCEL/monstats.txt" "$DIR/monstats.txt"
while IFS='|' read -r STEP EXPECTED; do
    case $STEP in
    changed)
        sed -i '2s/\tNone\t5\t8\t/\tNone\t6\t8\t/' "$DIR/data/$EXCEL/monstats.txt"
        cmp -s "$DIR/monstats.txt" "$DIR/data/$EXCEL/monstats.txt" && fail "monstats.txt did not change"
        ;;
    older-copy-back) mv "$DIR/monstats.txt" "$DIR/data/$EXCEL/monstats.txt" ;;
    older-added) cp -p "$DATA/$EXCEL/monstats.txt" "$DIR/data/$EXCEL/spare.txt" ;;
    esac
    start_host --data "$DIR/data" --tables "$DIR/stamped" --quiet-log
    stop_host
    grep -q "translating the tables" "$DIR/out" && GOT=translated || GOT=reused
    [ "$GOT" = "$EXPECTED" ] || fail "tables after '$STEP': $GOT, not $EXPECTED"
done <<CASES
first|translated
same|reused
changed|translated
older-copy-back|translated
same|reused
older-added|translated
CASES
rm "$DIR/data/$EXCEL/monstats.txt"
timeout 60 "$KAHOST" --listen 127.0.0.1:0 --data "$DIR/data" --tables "$DIR/stamped" --saves "$DIR/saves" \
    --quiet-log >"$DIR/out" 2>"$DIR/err"
STATUS=$?
[ "$STATUS" -eq 1 ] || fail "a removed table: kahost exited $STATUS, not 1"
grep -q "monstats\.txt: not found" "$DIR/err" || fail "a removed table: kahost did not name monstats.txt"
rm -rf "$DIR/data" "$DIR/stamped"

# A local server keeps its characters in the save folder: what one run saved,
# the next loads (a save that is not one is refused at the join, so the file
# is what the join reads).
start_host --local --saves "$DIR/saves" --listen localhost:0
grep -q "translating the tables" "$DIR/out" || fail "the first start did not translate the tables"
timeout 120 "$KACLIENT" --connect "localhost:$PORT" --clients 3 --games 1 --pings 1 --tag Keep \
    >"$DIR/client" 2>&1 || fail "kaclient against the local server failed: $(cat "$DIR/client")"
stop_host
[ -s "$DIR/saves/Keepaaa.kas" ] || fail "the local server left no save Keepaaa.kas"
ls "$DIR"/saves/*.new >/dev/null 2>&1 && fail "a save was left half written"
cp "$DIR/saves/Keepaaa.kas" "$DIR/first.kas"
start_host --local --saves "$DIR/saves"
grep -q "tables loaded from" "$DIR/out" || fail "the second start did not reuse the translated tables"
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 3 --games 1 --pings 1 --tag Keep \
    >"$DIR/client" 2>&1 || fail "the saved characters did not play again: $(cat "$DIR/client")"
echo "not a save" >"$DIR/saves/Keepaab.kas"
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 2 --games 1 --pings 1 --tag Keep \
    >"$DIR/client" 2>&1 && fail "a client whose save is no save was not refused"
grep -q "kaclient: stopped: client 1 (Keepaab) was refused: join error 9 (the save is not a character save" \
    "$DIR/client" || fail "kaclient did not say why it stopped: $(cat "$DIR/client")"
[ "$(wc -l <"$DIR/client")" -eq 1 ] || fail "kaclient printed more than one line when refused"
stop_host
[ -s "$DIR/saves/Keepaaa.kas" ] || fail "the save folder lost Keepaaa.kas"
grep -qE "^kahost: \[JOIN ERROR\] client [0-9]+ 'Keepaab' was refused joining game [0-9]+: join error 9 \(the save is not a character save" \
    "$DIR/err" || fail "kahost did not tell of the refused join and what its number means on its terminal"
grep -q "\[JOIN ERROR\] client [0-9]* 'Keepaab'" "$DIR/kalog.txt" || fail "the refused join is not in the log"

# A save that is there but cannot be read (a link that loops: root cannot
# read it either) refuses the join with join error 14 and is kept; it is
# never taken for a new character whose first save replaces it.
start_host --local --saves "$DIR/saves"
ln -s Loopaaa.kas "$DIR/saves/Loopaaa.kas"
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 1 --games 1 --pings 1 --tag Loop \
    >"$DIR/client" 2>&1 && fail "a client whose save cannot be read was not refused"
grep -q "kaclient: stopped: client 0 (Loopaaa) was refused: join error 14 (the save is missing or cannot be read" \
    "$DIR/client" || fail "kaclient did not say why it stopped: $(cat "$DIR/client")"
# The game's first message came before the refusal: the client did not enter.
grep -qF "(0 of 1 clients had entered their game)" "$DIR/client" ||
    fail "kaclient counted the refused client as entered: $(cat "$DIR/client")"
stop_host
[ -L "$DIR/saves/Loopaaa.kas" ] || fail "the save that could not be read was replaced"
grep -qF "kahost: [SAVE ERROR] cannot read the save file $DIR/saves/Loopaaa.kas: Too many levels of symbolic links" \
    "$DIR/err" || fail "kahost did not say why the save could not be read"
grep -qE "^kahost: \[JOIN ERROR\] client [0-9]+ 'Loopaaa' was refused joining game [0-9]+: join error 14 \(" \
    "$DIR/err" || fail "kahost did not tell of the join refused for a save it cannot read"
rm "$DIR/saves/Loopaaa.kas"

# A save that fails once the server runs (a folder in the way of its new
# file) is shown on the terminal; the client is not told.
start_host --local --saves "$DIR/lost"
mkdir "$DIR/lost/Lostaaa.kas.new"
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 1 --games 1 --pings 1 --tag Lost \
    >"$DIR/client" 2>&1 || fail "kaclient against a server whose saves fail failed: $(cat "$DIR/client")"
stop_host
grep -qF "kahost: Unable to open player save file $DIR/lost/Lostaaa.kas: cannot create $DIR/lost/Lostaaa.kas.new: Is a directory" \
    "$DIR/err" || fail "the failed save of Lostaaa was not shown on the terminal with its reason"
rm -rf "$DIR/lost"

# A save past a file size limit (1 block of 512 bytes; a save is larger)
# fails as a save does on a full disk: shown with the step and why, its new
# file removed, the last save kept, and the server goes on serving.
cp "$DIR/saves/Keepaaa.kas" "$DIR/kept.kas"
HOST_LIMIT=1 start_host --local --saves "$DIR/saves" --quiet-log
for RUN in 1 2; do
    timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 1 --games 1 --pings 1 --tag Keep >"$DIR/client" 2>&1 ||
        fail "kaclient run $RUN against a server whose saves pass its file size limit failed: $(cat "$DIR/client")"
done
stop_host
grep -qF "kahost: [SAVE ERROR] Keepaaa could not be saved: writing $DIR/saves/Keepaaa.kas.new failed: File too large; the last save is kept" \
    "$DIR/err" || fail "the save past the file size limit was not shown with its reason"
ls "$DIR"/saves/*.new >/dev/null 2>&1 && fail "a save past the file size limit was left half written"
cmp -s "$DIR/saves/Keepaaa.kas" "$DIR/kept.kas" || fail "a save past the file size limit changed the last save"

# Lines the log file cannot take once the server runs are counted (a file
# size limit lets the first line in, not the clients' lines; the server does
# not end at the signal such a limit sends, the writes fail): the closing
# line says how many were lost and the first error.
HOST_LIMIT=8 start_host --log-file "$DIR/small.log"
for RUN in 1 2 3; do
    timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 8 --games 2 --pings 1 >"$DIR/client" 2>&1 ||
        fail "kaclient run $RUN against a server whose log fills failed: $(cat "$DIR/client")"
done
stop_host
grep -qE "^kahost: [0-9]+ server log lines went to $DIR/small.log .*, but [0-9]+ of them could not be written \(the first: File too large\)$" \
    "$DIR/out" || fail "kahost did not say that the log lost lines"
grep -q "kahost (process [0-9]*) starts" "$DIR/small.log" || fail "the first line is not in the log"
rm -f "$DIR/small.log"

# Two kaclient runs at once against one server both pass; a bad line of
# kaserver.ini is shown on the terminal.
mkdir -p "$DIR/work"
printf '[Vorn]\nPlayerPos 1\n' >"$DIR/work/kaserver.ini"
cd "$DIR/work" || fail "no work folder"
start_host --saves "$DIR/saves" --workers 2
grep -q "kaserver.ini rejected: bad line 2" "$DIR/err" || fail "the bad kaserver.ini line was not shown"
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 8 --games 2 >"$DIR/client1" 2>&1 &
FIRST=$!
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 8 --games 2 >"$DIR/client2" 2>&1 ||
    fail "the second of two kaclient runs failed: $(cat "$DIR/client2")"
wait "$FIRST" || fail "the first of two kaclient runs failed: $(cat "$DIR/client1")"
# A character name already playing is refused with join error 6 when another
# client creates a game with it, and the refusal is shown on the server's
# terminal though the server has a host callback table.
"$KACLIENT" --connect "127.0.0.1:$PORT" --clients 1 --games 1 --pings 1000 --tag Twin >"$DIR/client4" 2>&1 &
TWIN=$!
for _ in $(seq 600); do
    grep -q "Sent act init to client [0-9]* 'Twinaaa'" "$DIR/kalog.txt" && break
    sleep 0.1
done
timeout 120 "$KACLIENT" --connect "127.0.0.1:$PORT" --clients 1 --games 1 --pings 1 --tag Twin >"$DIR/client5" 2>&1 &&
    fail "a second Twinaaa was not refused"
grep -q "kaclient: stopped: client 0 (Twinaaa) was refused: join error 6 (.*already playing in a game" \
    "$DIR/client5" || fail "kaclient did not say why the second Twinaaa stopped: $(cat "$DIR/client5")"
grep -qE "^kahost: \[JOIN ERROR\] client [0-9]+ 'Twinaaa' was refused creating a game: join error 6 \(" "$DIR/err" ||
    fail "kahost with a host callback table did not show the refused join on its terminal"
kill -TERM "$TWIN"
wait "$TWIN"
# The server's end of the connections stops a client with one line.
"$KACLIENT" --connect "127.0.0.1:$PORT" --clients 8 --games 1 --pings 1000 >"$DIR/client3" 2>&1 &
CLIENT=$!
sleep 2
stop_host
wait "$CLIENT"
STATUS=$?
[ "$STATUS" -eq 1 ] || fail "kaclient exited $STATUS when the server stopped under it"
[ "$(wc -l <"$DIR/client3")" -eq 1 ] || fail "kaclient printed more than one line: $(head -5 "$DIR/client3")"
grep -q "kaclient: stopped:" "$DIR/client3" || fail "kaclient did not say why it stopped: $(cat "$DIR/client3")"
[ -e "$DIR/work/kalog.txt" ] && fail "kahost wrote kalog.txt into the working folder"

# The demo whose every join is refused (the town's map files are gone, so the
# town has no room to stand in) says so and fails; the bundled data passes.
cp -r "$DATA" "$DIR/data"
awk -F'\t' -v OFS='\t' 'NR == 2 { for (i = 1; i <= NF; ++i) if ($i ~ /^Act1\/Town\//) $i = "Act1/Town/Gone.km1" } { print }' \
    "$DATA/$EXCEL/lvlprest.txt" >"$DIR/data/$EXCEL/lvlprest.txt"
for RUN in refused bundled; do
    [ "$RUN" = bundled ] && { rm -rf "$DIR/data"; cp -r "$DATA" "$DIR/data"; }
    "$KAHOST" --data "$DIR/data" --tables "$DIR/tables" --saves "$DIR/saves" --quiet-log >"$DIR/out" 2>"$DIR/err"
    STATUS=$?
    if [ "$RUN" = refused ]; then
        [ "$STATUS" -eq 1 ] || fail "the demo whose joins were all refused exited $STATUS, not 1"
        grep -q "0 of 12 clients joined and left, 12 joins refused" "$DIR/out" || fail "the demo hid the refused joins"
        grep -q "kahost: every join was refused" "$DIR/err" || fail "the demo did not say that every join was refused"
    else
        [ "$STATUS" -eq 0 ] || fail "the demo on the bundled data exited $STATUS"
        grep -q "12 of 12 clients joined and left, 0 joins refused" "$DIR/out" || fail "the demo's clients did not all play"
    fi
done
rm -rf "$DIR/data" "$DIR/tables"
echo "HostProcess: every case passed"
