#!/bin/sh
# NEWS.md as a Debian changelog, the newest release first, on standard output:
#   debian_changelog.sh NEWS_FILE VERSION MAINTAINER
# A release's heading is "## DATE" for the newest, which takes VERSION, and
# "## VERSION, DATE" for every earlier one; the items of its list are the entry's
# changes. What comes before the first heading is left out.
set -eu
LC_ALL=C awk -v version="$2" -v maintainer="$3" -v news="$1" '
function fail(why) { printf "%s:%d: %s\n", news, NR, why > "/dev/stderr"; failed = 1; exit 1 }
function finish() { if (day != "") printf "\n -- %s  %s\n", maintainer, stamp(day) }
# Debian wants the date as RFC 5322 has it, with the weekday.
function stamp(day,    command, line) {
    command = "date -u -R -d " day
    command | getline line
    close(command)
    return line
}
/^## / {
    finish()
    if ($0 ~ /^## [0-9]+-[0-9][0-9]-[0-9][0-9]$/ && day == "") {
        day = $2
    } else if ($0 ~ /^## [^ ,]+, [0-9]+-[0-9][0-9]-[0-9][0-9]$/ && day != "") {
        version = substr($2, 1, length($2) - 1)
        day = $3
    } else {
        fail("a heading is \"## DATE\" for the newest release, \"## VERSION, DATE\" before it")
    }
    if (entries++) print ""
    printf "selfsim (%s) unstable; urgency=medium\n\n", version
    next
}
day == "" || /^$/ { next }
{ gsub(/`/, "") }
/^- / { print "  * " substr($0, 3); next }
/^  [^ ]/ { print "    " substr($0, 3); next }
{ fail("under a heading, only list items (\"- \") and their further lines (two spaces)") }
END {
    if (failed) exit 1
    if (day == "") fail("no release heading")
    finish()
}' "$1"
