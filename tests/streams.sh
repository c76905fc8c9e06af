#!/usr/bin/env bash
# Streams that end, shrink or go away at awkward moments, in whole processes:
# a FIFO that a second writer opens after the first is done, a file cut short
# while the report waits on a full pipe, and a report whose reader has gone
# while the log is idle.
#   streams.sh LGSCAN
# Every wait has a time limit; a case that meets it fails, naming its step,
# and the cases after it are not run.
set -uo pipefail
lgscan=$1
. "$(dirname "$0")/harness.sh"
# holds FILE WANT: FILE holds WANT within the limit.
holds() {
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    cmp -s "$1" <(printf '%s' "$2") && return 0
    sleep 0.05
  done
  return 124
}
# A FIFO whose first writer writes a message and closes: the command ends
# there, though a second writer then opens the FIFO and writes more.
mkfifo "$work/log"
timeout "$limit" sh -c 'exec "$0" -r b <"$1"' "$lgscan" "$work/log" >"$work/out" 2>"$work/err" &
lgscan_pid=$!
timeout "$limit" sh -c 'printf "A>B:\nfirst\n" >"$0"' "$work/log"
check "second writer: the first writer" ended $? 0
check "second writer: the report of the first" holds "$work/out" $'Listing all messages received by B\r\nfirst\r\n'
# The report came out before the read that meets the first writer's end,
# so the command is at that read: the second writer comes a while after it.
# With no reader left its open waits, for a second.
sleep 0.2
timeout 1 sh -c 'exec >"$0"; printf "A>B:\nsecond\n"; exec sleep 1' "$work/log"
wait $lgscan_pid
check "second writer: the command" ended $? 0
check "second writer: nothing of the second" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\nfirst\r\n')
check "second writer: no diagnostic" test ! -s "$work/err"

# A regular file cut short while the report waits on a full pipe. Every line
# is 16 bytes, so that the reads of a file, 64 KiB each, end at line ends:
# the report is then of whole lines, those of the bytes read before the cut.
{
  printf 'AAAAAAAAAA>BBB:\n'
  seq -f '%015g' 1 400000
} >"$work/shrinking.log"
timeout "$limit" "$lgscan" -r bbb <"$work/shrinking.log" >"$work/whole.want"
check "shrinking file: the whole report" ended $? 0
mkfifo "$work/report"
# This shell holds a writer of the report (5) until the command has opened
# its own, so that its open for reading does not wait.
exec 5<>"$work/report" 4<"$work/report"
timeout "$limit" "$lgscan" -r bbb <"$work/shrinking.log" >"$work/report" 2>"$work/err" &
lgscan_pid=$!
# Nothing reads the report: the command waits on the full pipe once the
# offset in the file, which it shares with `timeout`, holds still.
offset() { sed -n 's/^pos:[[:space:]]*//p' "/proc/$lgscan_pid/fdinfo/0" 2>/dev/null; }
blocked() {
  local deadline=$((SECONDS + limit)) last='' now
  [ -d /proc/self/fdinfo ] || { sleep 1; return 0; }
  while ((SECONDS < deadline)); do
    now=$(offset)
    [ -n "$now" ] && [ "$now" != 0 ] && [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.2
  done
  return 124
}
check "shrinking file: the report blocks" blocked
exec 5>&-
truncate -s 4096 "$work/shrinking.log"
timeout "$limit" cat <&4 >"$work/out"
check "shrinking file: the report ends" ended $? 0
exec 4<&-
wait $lgscan_pid
check "shrinking file: the command fails" ended $? 1
check "shrinking file: diagnostic" \
  grep -qx 'lgscan: cannot read standard input: the file shrank while it was read' "$work/err"
size=$(wc -c <"$work/out")
check "shrinking file: short of the whole report" test "$size" -lt "$(wc -c <"$work/whole.want")"
check "shrinking file: the report's start" cmp -s "$work/out" <(head -c "$size" "$work/whole.want")
check "shrinking file: of whole lines" test "$(tail -c 2 "$work/out" | od -An -c | tr -d ' ')" = '\r\n'

# The report's reader gone, SIGPIPE ignored, and the log idle: its writer
# wrote more than the report's pipe holds and sleeps, keeping the FIFO open.
# The command ends at the write that fails, not at the log's end.
mkfifo "$work/idle"
(
  trap '' PIPE
  timeout "$((2 * limit))" sh -c 'exec >"$0"; { echo "A>B:"; seq 1 200000; } 2>/dev/null; exec sleep "$1"' \
    "$work/idle" "$((2 * limit))" >/dev/null 2>&1 &
  writer=$!
  started=$(date +%s%N)
  timeout "$limit" sh -c 'exec "$0" -r b <"$1"' "$lgscan" "$work/idle" 2>"$work/err" | head -n 1 >"$work/out"
  status=${PIPESTATUS[0]}
  echo $((($(date +%s%N) - started) / 1000000)) >"$work/took"
  kill $writer 2>/dev/null
  exit "$status"
)
check "reader gone, idle log: the command fails" ended $? 1
check "reader gone, idle log: quietly" test ! -s "$work/err"
check "reader gone, idle log: the banner" cmp -s "$work/out" <(printf 'Listing all messages received by B\r\n')
took=$(cat "$work/took")
echo "reader gone, idle log: the command ended after $took ms"
check "reader gone, idle log: without waiting for the log" test "$took" -lt 5000

finish
