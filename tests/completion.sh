#!/usr/bin/env bash
# Checks the bash completion, packaging/bash-completion/lgscan, word by word:
# the options that it offers are those that `lgscan --help` names, then the
# selections; nothing after a selection; file names after a redirection.
#   tests/completion.sh LGSCAN COMPLETION-FILE
set -euo pipefail
lgscan=$1
# shellcheck source=/dev/null
source "$2"
failures=0

# What completing the last word of the line offers, sorted, on one line; the
# line is split into words as bash splits it for completion.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _lgscan lgscan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then
    echo "completion: '$*' offers '$got', not '$want'"
    failures=$((failures + 1))
  fi
}

# The options that the command itself names in its help: after the line
# that begins with "Options", each line that begins with an option.
named=$("$lgscan" --lf --help | sed -n '/^Options/,$p' | grep -o -e '^--[a-z0-9-]*' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$named" ] || { echo "completion: lgscan --help names no option"; exit 1; }
expect "$named" lgscan --
expect "$named -b -r -s -t" lgscan ''
expect "$named -b -r -s -t" lgscan -
expect "--exact" lgscan --ex
expect "-r" lgscan --lf -r
expect "$(echo "$named" | tr ' ' '\n' | grep -v -x -e --exact -e --lf | tr '\n' ' ' | sed 's/ $//')" lgscan --exact --lf --
# After the selection, callsigns: nothing.
expect "" lgscan -r ''
expect "" lgscan -r k1
expect "" lgscan -s k1abc ''
expect "" lgscan -b k1abc ''
expect "" lgscan --exact -t k1abc n0xyz-7 ''
expect "" lgscan -r k1abc --
expect "" lgscan k1abc --
# Redirections are no words of the command line.
expect "$named" lgscan '<' station.log --
expect "--exact" lgscan 2 '>' errors.txt --ex
# After a redirection, file names.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/station.log" "$files/station.old"
expect "$files/station.log $files/station.old" lgscan -r k1abc '<' "$files/sta"
expect "$files/station.log" lgscan --lf -b k1abc n0xyz-7 '>>' "$files/station.l"

[ "$(complete -p lgscan)" = "complete -F _lgscan lgscan" ] || { echo "completion: not set for lgscan"; failures=$((failures + 1)); }
if [ $failures -ne 0 ]; then
  echo "completion: $failures failures"
  exit 1
fi
echo "completion: lgscan offers $named, then -r -s -t -b, and nothing after them"
