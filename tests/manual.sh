#!/usr/bin/env bash
# The manual renders without a warning, and every quote and bracket that the
# rendered text opens is closed, in order, and no quote opens inside another
# of its kind: groff says nothing of a quoting macro that swallowed the rest
# of its line, as in (‘a to ‘z only’’).
#   manual.sh GROFF MANUAL
set -uo pipefail
groff=$1 manual=$2
warnings=$("$groff" -ww -z -mandoc "$manual" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns: $warnings"
  exit 1
fi
# The curly quotes become single bytes, so that awk can take the text a byte
# at a time in any locale.
"$groff" -mandoc -Tutf8 -P-cbou "$manual" |
  LC_ALL=C sed 's/‘/\x01/g; s/’/\x02/g; s/“/\x03/g; s/”/\x04/g' |
  LC_ALL=C awk '
    BEGIN { closer["\001"] = "\002"; closer["\003"] = "\004"; closer["("] = ")" }
    {
      for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (c in closer) {
          if (c != "(" && quoted[c]) { print "a quote opens inside another on line " NR ": " $0; bad = 1; exit }
          quoted[c] = c != "("
          open[++depth] = c
          where[depth] = NR
        } else if (c == "\002" || c == "\004" || c == ")") {
          if (depth == 0 || closer[open[depth]] != c) { print "unpaired close on line " NR ": " $0; bad = 1; exit }
          quoted[open[depth--]] = 0
        }
      }
    }
    END {
      if (!bad && depth > 0) { print "unclosed from line " where[depth]; bad = 1 }
      exit bad
    }'
