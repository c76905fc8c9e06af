#!/usr/bin/env bash
# The report flows while the log is read: each message's lines come out while
# the log is still being written, and a reader that goes away ends the run.
#   live.sh LGSCAN
# The timeouts are generous; the point is that the lines come at all before
# the log ends.
set -uo pipefail
lgscan=$1
work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0 passed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name"; failed=$((failed + 1)); fi
}
# next_line WANT: the next line of the report, on descriptor 4, is WANT (its
# CR dropped), and arrives within the timeout.
next_line() {
  local line=
  IFS= read -r -t 10 line <&4
  line=${line%$'\r'}
  [ "$line" = "$1" ] || {
    echo "  wanted '$1', got '$line'"
    return 1
  }
}

# A log written into a pipe one message at a time: each message is written
# only once the lines of the one before have come out.
mkfifo "$work/log" "$work/report"
"$lgscan" -r k1abc <"$work/log" >"$work/report" 2>"$work/err" &
lgscan_pid=$!
exec 3>"$work/log" 4<"$work/report"
check "pipe: the banner at once" next_line "Listing all messages received by K1ABC"
printf 'N0XYZ-7>K1ABC:\nFirst message\n' >&3
check "pipe: the first message while the log is open" next_line "First message"
printf 'W2DEF>N0XYZ-7:\nnot for us\nW2DEF>K1ABC:\nSecond message\nFirst message\nThird line\n' >&3
check "pipe: the second message" next_line "Second message"
check "pipe: its new line, and not its repeat" next_line "Third line"
exec 3>&-
check "pipe: nothing more once the log ends" test -z "$(cat <&4)"
exec 4<&-
wait $lgscan_pid
check "pipe: status 0" test $? -eq 0

# tail -f on a log that grows: the appended message shows within the
# timeout, though tail never ends the input.
printf 'N0XYZ-7>K1ABC:\nBefore\n' >"$work/station.log"
mkfifo "$work/tail"
tail -n +1 -f "$work/station.log" >"$work/tail" &
tail_pid=$!
"$lgscan" -r k1abc <"$work/tail" >"$work/report2" &
lgscan_pid=$!
sleep 0.2
printf 'W2DEF>K1ABC:\nAppended\n' >>"$work/station.log"
started=$(date +%s%N)
arrived=no
for _ in $(seq 100); do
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
{ echo 'A>B:'; seq 1 inf; } | timeout 20 "$lgscan" -r b | head -n 3 >"$work/head"
check "head: the run ends, at SIGPIPE" test "${PIPESTATUS[1]}" -eq $((128 + 13))
check "head: the lines" cmp -s "$work/head" <(printf 'Listing all messages received by B\r\n1\r\n2\r\n')
(
  trap '' PIPE
  { echo 'A>B:'; seq 1 inf; } 2>/dev/null | timeout 20 "$lgscan" -r b 2>"$work/err" | head -n 3 >/dev/null
  exit "${PIPESTATUS[1]}"
)
check "head, SIGPIPE ignored: the run ends with status 1" test $? -eq 1
check "head, SIGPIPE ignored: quietly" test ! -s "$work/err"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
