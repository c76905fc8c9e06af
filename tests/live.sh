#!/usr/bin/env bash
# The report flows while the log is read: each message's lines come out while
# the log is still being written, and a reader that goes away ends the run.
#   live.sh LGSCAN
# The time limits are generous; the point is that the lines come at all
# before the log ends, and that a case that cannot finish fails, naming its
# step, rather than hang.
set -uo pipefail
lgscan=$1
. "$(dirname "$0")/harness.sh"
# next_line WANT: the next line of the report, on descriptor 4, is WANT (its
# CR dropped), and arrives within the limit.
next_line() {
  local line='' status
  IFS= read -r -t "$limit" line <&4
  status=$?
  if [ $status -gt 128 ]; then
    echo "  wanted '$1', got nothing"
    return 124
  fi
  [ $status -eq 0 ] || [ -n "$line" ] || {
    echo "  wanted '$1', got the end of the report"
    return 1
  }
  line=${line%$'\r'}
  [ "$line" = "$1" ] || {
    echo "  wanted '$1', got '$line'"
    return 1
  }
}

# A log written into a pipe one message at a time: each message is written
# only once the lines of the one before have come out. The command opens
# both FIFOs within its limit. This shell opens its ends without waiting:
# the log for reading and writing, and the report for reading while it
# holds a writer of its own (5), so that a read before the command's open
# waits rather than meet the end; once the banner has come, the command's
# end is the only writer.
mkfifo "$work/log" "$work/report"
timeout "$limit" sh -c 'exec "$0" -r k1abc <"$1" >"$2"' "$lgscan" "$work/log" "$work/report" 2>"$work/err" &
lgscan_pid=$!
exec 3<>"$work/log" 5<>"$work/report" 4<"$work/report"
check "pipe: the banner at once" next_line "Listing all messages received by K1ABC"
exec 5>&-
printf 'N0XYZ-7>K1ABC:\nFirst message\n' >&3
check "pipe: the first message while the log is open" next_line "First message"
printf 'W2DEF>N0XYZ-7:\nnot for us\nW2DEF>K1ABC:\nSecond message\nFirst message\nThird line\n' >&3
check "pipe: the second message" next_line "Second message"
check "pipe: its new line, and not its repeat" next_line "Third line"
exec 3>&-
rest=$(timeout "$limit" cat <&4)
check "pipe: the report ends once the log does" ended $? 0
check "pipe: nothing more once the log ends" test -z "$rest"
exec 4<&-
wait $lgscan_pid
check "pipe: the command" ended $? 0

# tail -f on a log that grows: the appended message shows within the
# limit, though tail never ends the input.
printf 'N0XYZ-7>K1ABC:\nBefore\n' >"$work/station.log"
mkfifo "$work/tail"
# Both outlive the wait for the message, which ends them.
timeout "$((2 * limit))" sh -c 'exec tail -n +1 -f "$1" >"$2"' sh "$work/station.log" "$work/tail" &
tail_pid=$!
timeout "$((2 * limit))" sh -c 'exec "$0" -r k1abc <"$1"' "$lgscan" "$work/tail" >"$work/report2" &
lgscan_pid=$!
sleep 0.2
printf 'W2DEF>K1ABC:\nAppended\n' >>"$work/station.log"
started=$(date +%s%N)
arrived=no
deadline=$((SECONDS + limit))
while ((SECONDS < deadline)); do
  grep -q '^Appended' "$work/report2" && arrived=yes && break
  sleep 0.1
done
echo "tail -f: the appended message came out after $((($(date +%s%N) - started) / 1000000)) ms"
check "tail -f: the appended message comes out" test $arrived = yes
check "tail -f: the report so far" cmp -s "$work/report2" \
  <(printf 'Listing all messages received by K1ABC\r\nBefore\r\nAppended\r\n')
kill $tail_pid $lgscan_pid 2>/dev/null
wait $tail_pid $lgscan_pid 2>/dev/null

# A reader that goes away ends the run at the next write, though the input
# never ends: by SIGPIPE, or, where that is ignored, by EPIPE, quietly.
{ echo 'A>B:'; seq 1 inf; } | timeout "$limit" "$lgscan" -r b | head -n 3 >"$work/head"
check "head: the run ends, at SIGPIPE" ended "${PIPESTATUS[1]}" $((128 + 13))
check "head: the lines" cmp -s "$work/head" <(printf 'Listing all messages received by B\r\n1\r\n2\r\n')
(
  trap '' PIPE
  { echo 'A>B:'; seq 1 inf; } 2>/dev/null | timeout "$limit" "$lgscan" -r b 2>"$work/err" | head -n 3 >/dev/null
  exit "${PIPESTATUS[1]}"
)
check "head, SIGPIPE ignored: the run ends with status 1" ended $? 1
check "head, SIGPIPE ignored: quietly" test ! -s "$work/err"

finish
