#!/bin/bash
# The manual pages in man/: groff and man read them without a warning, every Russian text
# they quote is one that the program writes, they have the sections a reader looks for,
# and their examples run as written.
#   manual_pages_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
src=$1 bin=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8 MANWIDTH=80
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
failed=0
fail() { printf '%s\n' "$*" >&2; failed=1; }

# Answers that draw out every complaint: a word that is no number, a number out of range,
# a figure of too many lines, a coefficient that leaves no size; then the start fails,
# with no screen and no file.
declare -A complaining=(
    [gencurve]=$'x\n4\n40\n3\n4\n0.45 0 0.5 q\n0.5 0.45\n0.55 0\n1.0\n'
    [sqcurve]=$'0\n17\n3\nx\n1\n0.4\n'
    [triangle]=$'x\n19\n7\n'
)

for program in gencurve sqcurve triangle; do
    page=$src/man/$program.1

    warnings=$(groff -ww -k -Tutf8 -man -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: groff: $warnings"
    rendered=$(man --warnings -l "$page" 2>"$scratch/err")
    [ -s "$scratch/err" ] && fail "$page: man: $(cat "$scratch/err")"
    for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT KEYS "EXIT STATUS" EXAMPLES; do
        grep -qx "$section" <<<"$rendered" || fail "$page: man renders no $section section"
    done

    said=$(printf '%s' "${complaining[$program]}" | SELFSIM_DRIVER=none "$bin/$program" 2>&1
           "$bin/$program" </dev/null 2>&1) || true
    quotes=$(grep -E '^\.(B|BR|RB|I|IR|RI) ' "$page" | grep -o '"[^"]*"' | tr -d '"' |
             sed -e 's/\\-/-/g' -e 's/\\&//g' | grep -P '\p{Cyrillic}') || fail "$page quotes no Russian text"
    while IFS= read -r quoted; do
        grep -qF -- "$quoted" <<<"$said" || fail "$page quotes \"$quoted\", which $program does not write"
    done <<<"$quotes"

    cp "$src/docs/examples/$program.txt" "$scratch/answers.txt"
    examples=$(sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' "$page")
    [ -n "$examples" ] || fail "$page shows no examples"
    while IFS= read -r example; do
        command=$(sed -e 's/\\e/\\/g' -e 's/\\-/-/g' <<<"$example")
        output=$(grep -o 'SELFSIM_OUTPUT=[^ ]*' <<<"$command" | cut -d= -f2)
        [ -z "$output" ] || rm -f "$scratch/$output"
        if ! (cd "$scratch" && PATH=$bin:$PATH bash -c "$command" </dev/null >/dev/null 2>"$scratch/err"); then
            fail "$page: the example fails: $command: $(cat "$scratch/err")"
        elif [ -n "$output" ] && [ ! -s "$scratch/$output" ]; then
            fail "$page: the example writes no $output: $command"
        fi
    done <<<"$examples"
done
exit $failed
