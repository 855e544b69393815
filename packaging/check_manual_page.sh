#!/usr/bin/env bash
# The manual page renders without a warning: groff with every warning on, and man-db's own run
# of it where man-db is installed.
#
#   check_manual_page.sh PAGE NAME...
#
# NAME: every name the page is installed under.
set -euo pipefail
page=$1
shift
names=("$@")

fail() {
  echo "manual page FAILED: $*"
  exit 1
}
command -v groff >/dev/null || fail "groff is missing (scripts/install-deps installs groff-base)"
[ -f "$page" ] || fail "no page at $page"

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns:
$warnings"

if command -v man >/dev/null; then
  # man formats for a terminal of MANWIDTH columns; the suite's own width is as good as any.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man failed: $warnings"
  [ -z "$warnings" ] || fail "man warns:
$warnings"
fi

# Every name the page is installed under is in its NAME line.
name_line=$(sed -n '/^\.SH NAME/{n;p}' "$page")
for name in "${names[@]}"; do
  grep -qwF "$(sed 's/-/\\-/g' <<<"$name")" <<<"$name_line" || fail "$name is not in the NAME line: $name_line"
done
echo "manual page passed: $(LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 "$page" | wc -l) lines"
