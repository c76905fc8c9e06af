#!/usr/bin/env bash
# Checks a Linux release archive: unpacked anywhere, its binary is static
# (no dynamic object at all, so it needs nothing of the system's C library),
# it runs, through RUNNER when given (qemu-arm -cpu arm1176, say), and the
# manual, the bash completion and the documents are there.
#   tests/archive.sh ARCHIVE [RUNNER...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
archive=$1
shift
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
want=$root/tests/e2e/data/sample-b.out

tar -xzf "$archive" -C "$unpacked"
top=$unpacked/$(basename "$archive" .tar.gz)
binary=$top/bin/lgscan
# objdump fails on a static binary, saying that it is no dynamic object.
dynamic_symbols=$(LC_ALL=C objdump -T "$binary" 2>&1 || true)
if [[ $dynamic_symbols != *"not a dynamic object"* ]]; then
  echo "archive: $(basename "$archive"): bin/lgscan is a dynamic object:"
  LC_ALL=C objdump -p "$binary" | grep -E 'NEEDED|INTERP' || true
  exit 1
fi
"$@" "$binary" -b k1abc n0xyz-7 <"$root/examples/sample.log" | cmp - "$want"
test -f "$top/share/man/man1/lgscan.1.gz"
test -f "$top/share/doc/lgscan/copyright"
test -f "$top/share/doc/lgscan/LICENSE"
test -f "$top/share/doc/lgscan/changelog.gz"
test -f "$top/share/bash-completion/completions/lgscan"
echo "archive: $(basename "$archive") works, and its bin/lgscan is static${1:+ (run with $*)}"
