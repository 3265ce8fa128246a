#!/bin/sh
# What the tests must leave as they found it: the mode of /tmp, the entries of /tmp and of
# the home folder (with the size of each file there, so that a history appended to
# shows), and the mounts.
#   leaves_no_trace.sh record STATE    before the first test
#   leaves_no_trace.sh compare STATE   after the last: fails naming what changed
# It sees whatever changed them meanwhile: on CI nothing else runs. On a shared machine,
# what other programs have for a moment (a compiler's files, another run's folders) is
# left out: the state recorded is what stays 10 s, and a change is told only when it is
# still there 10 s after it was seen.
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
record)
    first=$(state)
    sleep 10
    state | grep -Fx -e "$first" >"$2"
    ;;
compare)
    changes() { state | diff "$1" - | grep '^[<>]' || true; }
    stayed=$(changes "$2")
    if [ -n "$stayed" ]; then
        sleep 10
        stayed=$(changes "$2" | grep -Fx -e "$stayed" || true)
    fi
    if [ -n "$stayed" ]; then
        echo "leaves_no_trace: the tests changed what they must leave as they found it:" >&2
        printf '%s\n' "$stayed" | sed -e 's/^< /  was:  /' -e 's/^> /  now:  /' >&2
        exit 1
    fi
    ;;
*) echo "usage: leaves_no_trace.sh record|compare STATE" >&2; exit 2 ;;
esac
