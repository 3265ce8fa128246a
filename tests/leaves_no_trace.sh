#!/bin/sh
# What the tests must leave as they found it: the mode of /tmp, the entries of /tmp and of
# the home folder (with the size of each file there, so that a history appended to
# shows) and of the folders where tools keep their own (~/.cache, ~/.config, ~/.local/share
# and ~/.local/state), and the mounts; and no process of the run left running, which
# carries the run's mark, LEAVES_NO_TRACE_RUN, when make test gives it to every command.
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
    for folder in .cache .config .local/share .local/state; do
        if [ -d "$home/$folder" ]; then
            find "$home/$folder" -mindepth 1 -maxdepth 1 -printf "in $home/$folder: %f (%y)\n" | sort
        fi
    done
    cut -d ' ' -f 5 /proc/self/mountinfo | sed 's/^/mounted: /' | sort
}

parent() { awk '/^PPid:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
# Whether process $1 is this script, one of its own commands or one that runs it.
runs_this() {
    p=$1
    while [ "${p:-0}" -gt 1 ]; do
        [ "$p" != $$ ] || return 0
        p=$(parent "$p")
    done
    p=$$
    while [ "${p:-0}" -gt 1 ]; do
        [ "$p" != "$1" ] || return 0
        p=$(parent "$p")
    done
    return 1
}
# The processes that carry the run's mark but this script and those that run it.
left_running() {
    [ -n "${LEAVES_NO_TRACE_RUN:-}" ] || return 0
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/} pid=${pid%/environ}
        tr '\0' '\n' 2>/dev/null <"$environ" | grep -qFx "LEAVES_NO_TRACE_RUN=$LEAVES_NO_TRACE_RUN" || continue
        runs_this "$pid" && continue
        command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" || true)
        echo "> running: $pid ${command% }"
    done
}

case $1 in
record)
    first=$(state)
    sleep 10
    state | grep -Fx -e "$first" >"$2"
    ;;
compare)
    changes() {
        state | diff "$1" - | grep '^[<>]' || true
        left_running
    }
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
