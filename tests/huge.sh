#!/usr/bin/env bash
# Huge inputs stream through in constant memory.
#   huge.sh LGSCAN
set -uo pipefail
lgscan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name"; failed=$((failed + 1)); fi
}
peak_kib() { sed -n 's/^peak //p' "$work/time"; }

# 4 GiB made on the fly and read through a pipe.
block=$'K1ABC>N0XYZ-7:\nhello there\nsignal 5 by 9\nW2DEF>K9XYZ,WIDE1-1:\nnot for us\nN0XYZ-7>K1ABC:\nroger'
# Whole blocks only, so that the input does not end inside a line.
size=$(((4 << 30) / (${#block} + 1) * (${#block} + 1)))
yes "$block" | head -c $size | /usr/bin/time -f 'peak %M' -o "$work/time" "$lgscan" -r n0xyz-7 >"$work/out"
status=${PIPESTATUS[2]}
check "4 GiB: status 0" test "$status" -eq 0
check "4 GiB: the report" cmp -s "$work/out" <(printf 'Listing all messages received by N0XYZ-7\r\nhello there\r\nsignal 5 by 9\r\n')
check "4 GiB: peak memory $(peak_kib) KiB stays under 32 MiB" test "$(peak_kib)" -lt 32768

# 1 GiB in a regular file, in constant memory too.
yes "$block" | head -c $(((1 << 30) / (${#block} + 1) * (${#block} + 1))) >"$work/big.log"
/usr/bin/time -f 'peak %M' -o "$work/time" "$lgscan" -r n0xyz-7 <"$work/big.log" >"$work/out"
status=$?
check "1 GiB file: status 0" test "$status" -eq 0
check "1 GiB file: the report" cmp -s "$work/out" <(printf 'Listing all messages received by N0XYZ-7\r\nhello there\r\nsignal 5 by 9\r\n')
check "1 GiB file: peak memory $(peak_kib) KiB stays under 32 MiB" test "$(peak_kib)" -lt 32768
rm -f "$work/big.log"

# Five million distinct lines, then all of them again, and a line of 200
# characters before and after them: the table grows past 2^22 slots, where
# a slot's own hash bits no longer say where it goes and each growth hashes
# the lines again from what their slots say, and every repeat is still found.
long=$(printf '%0200d' 0)
{ echo 'A>B:'; echo "$long"; seq 1 5000000; seq 1 5000000; echo "$long"; } |
  /usr/bin/time -f 'peak %M' -o "$work/time" "$lgscan" --lf -r b >"$work/out"
status=${PIPESTATUS[1]}
check "5 million distinct lines: status 0" test "$status" -eq 0
check "5 million distinct lines: each once" cmp -s "$work/out" \
  <(echo 'Listing all messages received by B'; echo "$long"; seq 1 5000000)

# One line of 100 MiB without a line feed, in a selected message: it is
# read as pieces of 255 characters, and only the distinct pieces are kept:
# the first, and the shorter last one (100 MiB is 70 past a multiple of 255).
{ printf 'A>B:\n'; head -c 100M /dev/zero | tr '\0' x; } |
  /usr/bin/time -f 'peak %M' -o "$work/time" "$lgscan" -r b >"$work/out"
status=${PIPESTATUS[1]}
check "100 MiB line: status 0" test "$status" -eq 0
check "100 MiB line: two pieces listed" cmp -s "$work/out" \
  <(printf 'Listing all messages received by B\r\n'; head -c $((255 + (100 << 20) % 255)) /dev/zero | tr '\0' x)
check "100 MiB line: peak memory $(peak_kib) KiB stays under 16 MiB" test "$(peak_kib)" -lt 16384

# One line of 100 MiB made of nothing but the pattern of `-r ''`, which is
# '>': every position matches, none is in a header.
head -c 100M /dev/zero | tr '\0' '>' | /usr/bin/time -f 'peak %M' -o "$work/time" "$lgscan" -r '' >"$work/out"
status=${PIPESTATUS[2]}
check "100 MiB of '>': status 0" test "$status" -eq 0
check "100 MiB of '>': the banner alone" cmp -s "$work/out" <(printf 'Listing all messages received by \r\n')
check "100 MiB of '>': peak memory $(peak_kib) KiB stays under 16 MiB" test "$(peak_kib)" -lt 16384

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
