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
echo "install: $prefix/bin/lgscan, share/man/man1/lgscan.1.gz and share/doc/lgscan work"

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
# The package has its licence in the copyright file alone.
test -f /usr/share/doc/lgscan/copyright && test ! -e /usr/share/doc/lgscan/LICENSE
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lgscan >/dev/null
test ! -e /usr/bin/lgscan && test ! -e /usr/share/man/man1/lgscan.1.gz
echo "install: $(basename "$deb") installs, works and removes cleanly"
