#!/usr/bin/env bash
# Installs a release build to a temporary prefix and runs the installed
# command; checks the archive (tests/archive.sh); then, as root, installs the
# .deb, runs it and removes it again.
#   tests/install.sh BUILD-DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
want=$root/tests/e2e/data/sample-b.out

cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/lgscan" -b k1abc n0xyz-7 <"$root/examples/sample.log" | cmp - "$want"
test -f "$prefix/share/man/man1/lgscan.1.gz"
test -f "$prefix/share/doc/lgscan/copyright"
test -f "$prefix/share/doc/lgscan/LICENSE"
test -f "$prefix/share/doc/lgscan/changelog.gz"
test -f "$prefix/share/bash-completion/completions/lgscan"
echo "install: $prefix/bin/lgscan, share/man/man1/lgscan.1.gz, share/bash-completion and share/doc/lgscan work"

# What bash-completion offers for "lgscan --", its completions looked for in
# the data directories given alone (as when lgscan is first completed in a
# shell), not in the user's own.
completed_options() {
  BASH_COMPLETION_USER_DIR=$prefix/no-user-dir XDG_DATA_DIRS=$1 bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion lgscan || exit 1
    COMP_WORDS=(lgscan --) COMP_CWORD=1 COMP_LINE="lgscan --" COMP_POINT=9
    function=$(complete -p lgscan | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    "$function" lgscan -- lgscan
    echo "${COMPREPLY[*]}"'
}
# The options in the order in which the command's help names them: after
# its options line, each line that begins with an option.
options=$("$prefix/bin/lgscan" --lf --help | sed -n '/^Options/,$p' | grep -o -e '^--[a-z0-9-]*' |
  paste -s -d ' ')
# Says what was completed where it differs from the help's options.
check_completion() {
  local completed
  completed=$(completed_options "$1")
  if [ "$completed" != "$options" ]; then
    echo "install: bash-completion completes lgscan -- with '$completed', not the help's '$options'" >&2
    exit 1
  fi
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  check_completion "$prefix/share"
  echo "install: bash-completion completes lgscan -- with $options"
else
  echo "install: bash-completion is not installed, completing is not tried"
fi

# The archive, named for Debian's architecture, works wherever it is
# unpacked, with a static binary, and holds the licence too.
archive=$(ls "$build"/lgscan-*-linux-"$(dpkg --print-architecture)".tar.gz)
"$root/tests/archive.sh" "$archive"

if [ "$(id -u)" -ne 0 ]; then
  echo "install: not root, the .deb is not tried"
  exit 0
fi
deb=$(cd "$build" && ls "$PWD"/lgscan_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
/usr/bin/lgscan -b k1abc n0xyz-7 <"$root/examples/sample.log" | cmp - "$want"
test "$(man -w lgscan)" = /usr/share/man/man1/lgscan.1.gz
if [ -f /usr/share/bash-completion/bash_completion ]; then
  check_completion /usr/share
else
  test -f /usr/share/bash-completion/completions/lgscan
fi
# The package has its licence in the copyright file alone.
test -f /usr/share/doc/lgscan/copyright && test ! -e /usr/share/doc/lgscan/LICENSE
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lgscan >/dev/null
test ! -e /usr/bin/lgscan && test ! -e /usr/share/man/man1/lgscan.1.gz
test ! -e /usr/share/bash-completion/completions/lgscan
echo "install: $(basename "$deb") installs, works, completes and removes cleanly"
