#!/usr/bin/env bash
# Process-level faults: what the command does when its streams fail under it.
#   faults.sh LGSCAN SAMPLE-LOG [--no-memory-limit]
# Each case gives the report of what was read, or the error exit with its
# one-line diagnostic; nothing that was read is lost.
set -uo pipefail
lgscan=$1 sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}

# A log cut inside a line of a selected message, and its report when read
# from a plain file: what every input that ends there must come out as.
{ cat "$sample"; printf 'K1ABC>N0XYZ-7:\nSee you at the net\nNet contr'; } >"$work/prefix.log"
"$lgscan" -b k1abc n0xyz-7 <"$work/prefix.log" >"$work/prefix.want"
# What the report holds while the cut log's last, unended line waits: the
# command sends it out before it reads again, so a case can wait for it
# rather than guess how long the command takes to get there. It must differ
# from the whole report, or a case would not wait at all.
sed '$d' "$work/prefix.log" | "$lgscan" -b k1abc n0xyz-7 >"$work/partial.want"
expect "the partial report is short of the whole" test "$(wc -c <"$work/partial.want")" -lt \
  "$(wc -c <"$work/prefix.want")"
arrived() {  # arrived FILE: FILE holds the partial report within 20 seconds
  local tries
  for ((tries = 0; tries < 400; tries++)); do
    cmp -s "$1" "$work/partial.want" && return 0
    sleep 0.05
  done
  return 1
}

# Standard output closed.
"$lgscan" -r k1abc <"$sample" >&- 2>"$work/err"
status=$?
expect "closed stdout: status 1" test $status -eq 1
expect "closed stdout: diagnostic" grep -q '^lgscan: cannot write standard output: ' "$work/err"

# A FIFO whose writer writes part of the log and closes.
mkfifo "$work/fifo"
cat "$work/prefix.log" >"$work/fifo" &
"$lgscan" -b k1abc n0xyz-7 <"$work/fifo" >"$work/out" 2>"$work/err"
status=$?
wait
expect "short fifo: status 0" test $status -eq 0
expect "short fifo: report of what was written" cmp -s "$work/out" "$work/prefix.want"
expect "short fifo: no diagnostic" test ! -s "$work/err"

# A writer killed in the middle of the stream: the command sees the end of
# input and reports what arrived.
mkfifo "$work/fifo2"
rm -f "$work/out"
(cat "$work/prefix.log"; exec sleep 30) >"$work/fifo2" &
writer=$!
"$lgscan" -b k1abc n0xyz-7 <"$work/fifo2" >"$work/out" 2>"$work/err" &
reader=$!
expect "killed writer: the lines so far, while the writer lives" arrived "$work/out"
kill -9 $writer
wait $writer 2>/dev/null
wait $reader
status=$?
expect "killed writer: status 0" test $status -eq 0
expect "killed writer: report of what arrived" cmp -s "$work/out" "$work/prefix.want"

# A read that fails after part of the log has arrived: the peer of a TCP
# connection resets it.
if command -v python3 >/dev/null; then
  python3 - "$lgscan" "$work/prefix.log" "$work/out" "$work/err" "$work/partial.want" <<'PY'
import socket, struct, subprocess, sys, time
lgscan, prefix, out_path, err_path, partial_path = sys.argv[1:]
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
    for _ in range(400):
        if open(out_path, "rb").read() == partial:
            break
        time.sleep(0.05)
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    peer.close()
    sys.exit(run.wait(timeout=20))
PY
  status=$?
  expect "reset connection: status 1" test $status -eq 1
  expect "reset connection: report of what arrived" cmp -s "$work/out" "$work/prefix.want"
  expect "reset connection: diagnostic" grep -q '^lgscan: cannot read standard input: ' "$work/err"
fi

# Standard input an empty pipe in non-blocking mode: the read fails at once,
# as cat's does, rather than try again without end. The command holds the
# pipe's writer itself, so that the pipe never ends.
if command -v python3 >/dev/null; then
  timeout 10 python3 -c '
import os, sys
reader, writer = os.pipe()
os.set_inheritable(writer, True)
os.set_blocking(reader, False)
os.dup2(reader, 0)
os.execv(sys.argv[1], sys.argv[1:])' "$lgscan" -r b >"$work/out" 2>"$work/err"
  status=$?
  eagain=$(python3 -c 'import errno, os; print(os.strerror(errno.EAGAIN))')
  expect "non-blocking stdin: status 1, not the time limit's 124 (got $status)" test $status -eq 1
  expect "non-blocking stdin: diagnostic" grep -qx "lgscan: cannot read standard input: $eagain" "$work/err"
fi

# Standard input a terminal: one line on standard error says how to end the
# log, and the log typed there is read to the Ctrl-D. `script` gives the
# command a terminal of its own and types into it what it reads.
if command -v script >/dev/null; then
  printf 'A>B:\nhello\n\004' | script -qec "'$lgscan' -r b" /dev/null >"$work/tty" 2>&1
  status=$?
  expect "terminal: status 0" test $status -eq 0
  expect "terminal: how to end the log" grep -q 'lgscan: reading the log from the terminal; end it with Ctrl-D' "$work/tty"
  expect "terminal: the report" grep -q '^hello' "$work/tty"
  # Standard input a terminal and standard output a file: the hint still
  # comes, on the terminal, and the report goes to the file.
  printf 'A>B:\nhello\n\004' | script -qec "'$lgscan' -r b >'$work/report'" /dev/null >"$work/tty" 2>&1
  expect "terminal in, file out: how to end the log" grep -q 'end it with Ctrl-D' "$work/tty"
  expect "terminal in, file out: the report" cmp -s "$work/report" <(printf 'Listing all messages received by B\r\nhello\r\n')
  # Standard output a terminal and standard input a file: no hint.
  script -qec "'$lgscan' -r k1abc <'$sample'" /dev/null >"$work/tty" 2>&1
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
    "$lgscan" -r b <"$work/changing.log" >"$work/out" 2>"$work/err" &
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
expect "shrinking file: status 1" test $status -eq 1
expect "shrinking file: the report of what was read" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\nfirst\r\n')
expect "shrinking file: diagnostic" \
  grep -qx 'lgscan: cannot read standard input: the file shrank while it was read' "$work/err"

# Growing: the file is read to its end, what was added included.
changing_file "growing file" grow
expect "growing file: status 0" test $status -eq 0
expect "growing file: what was added is read" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\nfirst\r\nsecond\r\n')

# Memory runs out: every line distinct and selected, under a small limit.
if [ "${3:-}" != --no-memory-limit ]; then
  { echo 'A>B:'; seq 1 20000000; } >"$work/distinct.log"
  (ulimit -v 120000; "$lgscan" -r b <"$work/distinct.log" >/dev/null 2>"$work/err")
  status=$?
  expect "out of memory: status 1" test $status -eq 1
  expect "out of memory: diagnostic" grep -qx 'lgscan: out of memory' "$work/err"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
