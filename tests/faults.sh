#!/usr/bin/env bash
# Process-level faults: what the command does when its streams fail under it.
#   faults.sh LGSCAN SAMPLE-LOG [--no-memory-limit]
# Each case gives the report of what was read, or the error exit with its
# one-line diagnostic; nothing that was read is lost.
set -uo pipefail
lgscan=$1 sample=$2
. "$(dirname "$0")/harness.sh"
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# Every step that waits, for a command, a FIFO or a report, gives up after
# `limit` seconds, as the harness says. Reading a file of a GiB or more
# takes seconds in itself: such a run has `slow_limit`.
slow_limit=60
give_up() {  # give_up STEP
  fail "$1: still waiting after the time limit; the cases after it are not run"
  finish
}
expect() {  # expect NAME CONDITION...; a CONDITION that met its limit ends with 124
  local name=$1 status
  shift
  "$@"
  status=$?
  if [ $status -eq 0 ]; then pass; elif [ $status -eq 124 ]; then give_up "$name"; else fail "$name"; fi
}
# expect_status NAME WANT STATUS: the step ended with status WANT.
expect_status() {
  if [ "$3" -eq "$2" ]; then
    pass
  elif [ "$3" -eq 124 ]; then
    give_up "$1"
  else
    fail "$1: status $3, not $2"
  fi
}
# reading FILE COMMAND...: COMMAND with FILE as its standard input, within
# the limit; the open is timed too, for a FIFO's waits for a writer.
reading() { timeout "$limit" sh -c 'file=$1; shift; exec "$@" <"$file"' sh "$@"; }

# A log cut inside a line of a selected message, and its report when read
# from a plain file: what every input that ends there must come out as.
{ cat "$sample"; printf 'K1ABC>N0XYZ-7:\nSee you at the net\nNet contr'; } >"$work/prefix.log"
timeout "$limit" "$lgscan" -b k1abc n0xyz-7 <"$work/prefix.log" >"$work/prefix.want"
expect_status "the report of the cut log" 0 $?
# What the report holds while the cut log's last, unended line waits: the
# command sends it out before it reads again, so a case can wait for it
# rather than guess how long the command takes to get there. It must differ
# from the whole report, or a case would not wait at all.
sed '$d' "$work/prefix.log" | timeout "$limit" "$lgscan" -b k1abc n0xyz-7 >"$work/partial.want"
expect_status "the partial report" 0 $?
expect "the partial report is short of the whole" test "$(wc -c <"$work/partial.want")" -lt \
  "$(wc -c <"$work/prefix.want")"
arrived() {  # arrived FILE: FILE holds the partial report within the limit
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    cmp -s "$1" "$work/partial.want" && return 0
    sleep 0.05
  done
  return 124
}

# Standard output closed.
timeout "$limit" "$lgscan" -r k1abc <"$sample" >&- 2>"$work/err"
expect_status "closed stdout" 1 $?
expect "closed stdout: diagnostic" grep -q '^lgscan: cannot write standard output: ' "$work/err"

# A FIFO whose writer writes part of the log and closes.
mkfifo "$work/fifo"
timeout "$limit" sh -c 'exec cat "$1" >"$2"' sh "$work/prefix.log" "$work/fifo" &
writer=$!
reading "$work/fifo" "$lgscan" -b k1abc n0xyz-7 >"$work/out" 2>"$work/err"
expect_status "short fifo: the command" 0 $?
wait $writer
expect_status "short fifo: the writer" 0 $?
expect "short fifo: report of what was written" cmp -s "$work/out" "$work/prefix.want"
expect "short fifo: no diagnostic" test ! -s "$work/err"

# A writer killed in the middle of the stream: the command sees the end of
# input and reports what arrived. The writer stays until it is killed:
# `timeout` and what it runs, a process group of their own, killed whole
# (and `timeout` alone, should it not have made its group yet).
mkfifo "$work/fifo2"
rm -f "$work/out"
timeout "$limit" sh -c 'exec >"$1"; cat "$2"; exec sleep "$3"' sh "$work/fifo2" "$work/prefix.log" "$limit" &
writer=$!
reading "$work/fifo2" "$lgscan" -b k1abc n0xyz-7 >"$work/out" 2>"$work/err" &
reader=$!
expect "killed writer: the lines so far, while the writer lives" arrived "$work/out"
kill -9 -- -$writer $writer 2>/dev/null
wait $writer 2>/dev/null
wait $reader
expect_status "killed writer: the command" 0 $?
expect "killed writer: report of what arrived" cmp -s "$work/out" "$work/prefix.want"

# A read that fails after part of the log has arrived: the peer of a TCP
# connection resets it.
if command -v python3 >/dev/null; then
  timeout "$((2 * limit))" python3 - "$lgscan" "$work/prefix.log" "$work/out" "$work/err" "$work/partial.want" \
    "$limit" <<'PY'
import socket, struct, subprocess, sys, time
lgscan, prefix, out_path, err_path, partial_path, limit = sys.argv[1:]
limit = float(limit)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
client = socket.create_connection(server.getsockname())
peer, _ = server.accept()
with open(out_path, "wb") as out, open(err_path, "wb") as err:
    run = subprocess.Popen([lgscan, "-b", "k1abc", "n0xyz-7"], stdin=client, stdout=out, stderr=err)
    client.close()
    peer.sendall(open(prefix, "rb").read())
    # The reset may throw away what the command has not read yet: wait until
    # it has sent out the lines of what it read.
    partial = open(partial_path, "rb").read()
    deadline = time.monotonic() + limit
    while open(out_path, "rb").read() != partial:
        if time.monotonic() > deadline:
            print("FAIL: reset connection: the lines so far did not come")
            break
        time.sleep(0.05)
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    peer.close()
    try:
        sys.exit(run.wait(timeout=limit))
    except subprocess.TimeoutExpired:
        run.kill()
        sys.exit(124)
PY
  expect_status "reset connection" 1 $?
  expect "reset connection: report of what arrived" cmp -s "$work/out" "$work/prefix.want"
  expect "reset connection: diagnostic" grep -q '^lgscan: cannot read standard input: ' "$work/err"
fi

# Standard input an empty pipe in non-blocking mode: the read fails at once,
# as cat's does, rather than try again without end. The command holds the
# pipe's writer itself, so that the pipe never ends.
if command -v python3 >/dev/null; then
  timeout "$limit" python3 -c '
import os, sys
reader, writer = os.pipe()
os.set_inheritable(writer, True)
os.set_blocking(reader, False)
os.dup2(reader, 0)
os.execv(sys.argv[1], sys.argv[1:])' "$lgscan" -r b >"$work/out" 2>"$work/err"
  expect_status "non-blocking stdin" 1 $?
  eagain=$(python3 -c 'import errno, os; print(os.strerror(errno.EAGAIN))')
  expect "non-blocking stdin: diagnostic" grep -qx "lgscan: cannot read standard input: $eagain" "$work/err"
fi

# Standard input a terminal: one line on standard error says how to end the
# log, and the log typed there is read to the Ctrl-D. `script` gives the
# command a terminal of its own and types into it what it reads.
if command -v script >/dev/null; then
  printf 'A>B:\nhello\n\004' | timeout "$limit" script -qec "'$lgscan' -r b" /dev/null >"$work/tty" 2>&1
  expect_status "terminal" 0 $?
  expect "terminal: how to end the log" grep -q 'lgscan: reading the log from the terminal; end it with Ctrl-D' "$work/tty"
  expect "terminal: the report" grep -q '^hello' "$work/tty"
  # Standard input a terminal and standard output a file: the hint still
  # comes, on the terminal, and the report goes to the file.
  printf 'A>B:\nhello\n\004' | timeout "$limit" script -qec "'$lgscan' -r b >'$work/report'" /dev/null \
    >"$work/tty" 2>&1
  expect_status "terminal in, file out" 0 $?
  expect "terminal in, file out: how to end the log" grep -q 'end it with Ctrl-D' "$work/tty"
  expect "terminal in, file out: the report" cmp -s "$work/report" <(printf 'Listing all messages received by B\r\nhello\r\n')
  # Standard output a terminal and standard input a file: no hint.
  timeout "$limit" script -qec "'$lgscan' -r k1abc <'$sample'" /dev/null >"$work/tty" 2>&1
  expect_status "file in, terminal out" 0 $?
  expect "file in, terminal out: no hint" test "$(grep -c 'end it with' "$work/tty")" -eq 0
  expect "file in, terminal out: the report" grep -q '^Copy you fine' "$work/tty"
fi

# A regular file that changes while the command reads it. The file is
# sparse, so that reading it takes a while without filling the disk: its
# hole reads as NUL bytes, which are no text. `changing_file TEST CHANGE`
# starts the command on such a file, makes the change while the command is
# still reading (a larger file if it was done too soon) and leaves its
# status in $status and its output in $work/out and $work/err.
changing_file() {
  local name=$1 change=$2 size
  for size in 1G 2G 4G 8G; do
    printf 'A>B:\nfirst\n' >"$work/changing.log"
    truncate -s "$size" "$work/changing.log"
    timeout "$slow_limit" "$lgscan" -r b <"$work/changing.log" >"$work/out" 2>"$work/err" &
    local reader=$!
    sleep 0.05
    local in_time=no
    kill -0 $reader 2>/dev/null && in_time=yes && $change "$work/changing.log"
    wait $reader
    status=$?
    rm -f "$work/changing.log"
    [ $in_time = yes ] && return 0
  done
  fail "$name: the command was always done before the change"
}
shrink() { truncate -s 1M "$1"; }
grow() { printf 'second\n' >>"$1"; }

# Shrinking: the command reports what it read and fails, saying why, rather
# than take the early end of the file for the end of the log.
changing_file "shrinking file" shrink
expect_status "shrinking file" 1 $status
expect "shrinking file: the report of what was read" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\nfirst\r\n')
expect "shrinking file: diagnostic" \
  grep -qx 'lgscan: cannot read standard input: the file shrank while it was read' "$work/err"

# Growing: the file is read to its end, what was added included.
changing_file "growing file" grow
expect_status "growing file" 0 $status
expect "growing file: what was added is read" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\nfirst\r\nsecond\r\n')

# Memory runs out: every line distinct and selected, under a small limit.
if [ "${3:-}" != --no-memory-limit ]; then
  { echo 'A>B:'; seq 1 20000000; } >"$work/distinct.log"
  (ulimit -v 120000; timeout "$limit" "$lgscan" -r b <"$work/distinct.log" >/dev/null 2>"$work/err")
  expect_status "out of memory" 1 $?
  expect "out of memory: diagnostic" grep -qx 'lgscan: out of memory' "$work/err"
fi

finish
