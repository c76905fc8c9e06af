# What the process-level scripts share, sourced by them: a work directory
# that goes, with every job left, when the script ends; and for the scripts
# that run steps with a time limit, `check` and `ended`.
work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0 passed=0
finish() {
  echo "$passed passed, $failed failed"
  exit $((failed > 0))
}
# Every step that waits gives up after `limit` seconds (`timeout` then ends
# with 124, as do the conditions), and the run ends there: the steps after
# it would most likely wait as long.
limit=20
check() {  # check NAME CONDITION...
  local name=$1 status
  shift
  "$@"
  status=$?
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
  elif [ $status -eq 124 ]; then
    echo "FAIL: $name: still waiting after $limit s; the steps after it are not run"
    failed=$((failed + 1))
    finish
  else
    echo "FAIL: $name"
    failed=$((failed + 1))
  fi
}
# ended STATUS WANT: whether a step's STATUS is WANT; if not, says how it ended.
ended() {
  [ "$1" -eq "$2" ] && return 0
  [ "$1" -eq 124 ] && return 124
  echo "  status $1, not $2"
  return 1
}
