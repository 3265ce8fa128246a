#!/bin/sh
# What the tests must leave as they found it: the mode of /tmp, the entries of /tmp and of
# the home folder (with the size of each file there, so that a history appended to
# shows), and the mounts.
#   leaves_no_trace.sh record STATE    before the first test
#   leaves_no_trace.sh compare STATE   after the last: fails naming what changed
# It sees whatever changed them meanwhile: on CI nothing else runs.
set -eu
home=${HOME:?}

state() {
    echo "the mode of /tmp: $(stat -c %a /tmp)"
    find /tmp -mindepth 1 -maxdepth 1 -printf 'in /tmp: %f (%y)\n' | sort
    find "$home" -mindepth 1 -maxdepth 1 \( -type f -printf "in $home: %f (%s bytes)\n" \) -o \
        -printf "in $home: %f (%y)\n" | sort
    cut -d ' ' -f 5 /proc/self/mountinfo | sed 's/^/mounted: /' | sort
}

case $1 in
record) state >"$2" ;;
compare)
    if ! changes=$(state | diff "$2" -); then
        echo "leaves_no_trace: the tests changed what they must leave as they found it:" >&2
        printf '%s\n' "$changes" | sed -n -e 's/^< /  was:  /p' -e 's/^> /  now:  /p' >&2
        exit 1
    fi
    ;;
*) echo "usage: leaves_no_trace.sh record|compare STATE" >&2; exit 2 ;;
esac
