#!/bin/bash
# usage: same_figures.sh SOURCE_DIR REFERENCE_BIN BIN RANDOM_FIGURES [RUNNER ...]
# Draws the README's figures, a few edge cases and RANDOM_FIGURES random figures (a fixed
# seed, SELFSIM_TEST_SEED for another) as SVG with the programs in REFERENCE_BIN and in
# BIN, the latter through RUNNER (an emulator) if given, and fails on the first figure
# whose status or SVG bytes differ.
set -eu
source_dir=$1 reference=$2 bin=$3 count=$4
shift 4
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
RANDOM=${SELFSIM_TEST_SEED:-1717}
figures=0

draw() {  # program size answers
    local status_a=0 status_b=0
    # 124: a run still going after ten minutes, a hang.
    printf '%b' "$3" | SELFSIM_DRIVER=none SELFSIM_SIZE=$2 SELFSIM_OUTPUT="$work/a.svg" \
        timeout 600 "$reference/$1" >/dev/null 2>&1 || status_a=$?
    printf '%b' "$3" | SELFSIM_DRIVER=none SELFSIM_SIZE=$2 SELFSIM_OUTPUT="$work/b.svg" \
        timeout 600 ${runner[@]+"${runner[@]}"} "$bin/$1" >/dev/null 2>&1 || status_b=$?
    # Answers refused until the input ends write no file in either.
    local made_a=no made_b=no
    [ -e "$work/a.svg" ] && made_a=yes
    [ -e "$work/b.svg" ] && made_b=yes
    if [ "$status_a" != "$status_b" ] || [ $made_a != $made_b ] ||
        { [ $made_a = yes ] && ! cmp -s "$work/a.svg" "$work/b.svg"; }; then
        echo "differs: $1 on $2 (status $status_a and $status_b), answers: $(printf '%q' "$3")" >&2
        exit 1
    fi
    rm -f "$work/a.svg" "$work/b.svg"
    figures=$((figures + 1))
}

# The draws set `picked` rather than print, as a subshell would reseed RANDOM and the
# figures would then differ from run to run whatever the seed.
pick() { picked=$((RANDOM % ($2 - $1 + 1) + $1)); }  # least most

# A real of a few digits in [-whole, whole], now and then with an exponent, into `picked`.
real() {
    local digits whole fraction value
    pick 1 6
    digits=$picked whole=$((RANDOM % ($1 + 1))) fraction=$((RANDOM % (10 ** picked)))
    printf -v value '%d.%0*d' "$whole" "$digits" "$fraction"
    [ $((RANDOM % 2)) = 0 ] && value=-$value
    [ $((RANDOM % 10)) = 0 ] && pick -3 2 && value=${value}e$picked
    picked=$value
}

size() {  # into `picked`
    local width
    pick 2 2000
    width=$picked
    pick 2 2000
    picked=${width}x$picked
}

for program in gencurve sqcurve triangle; do
    draw $program 640x480 "$(cat "$source_dir/docs/examples/$program.txt")\n"
done
draw gencurve 32767x3 '4\n3\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n'
draw gencurve 2x2 '4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n'
draw gencurve 640x480 '100\n2\n2\n0.4 0.2\n0.6 -0.2\n1e30\n'
draw gencurve 640x480 '5\n1\n1\n0.5 0.5\n1e-30\n'
# The largest polygon: 32767 angles, their cosines and sines from each CPU's own library.
draw gencurve 2000x2000 '32767\n0\n0\n1.0\n'
draw gencurve 1024x768 '4\n7\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n'
draw gencurve 640x480 '3\n9\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n'
draw gencurve 640x480 '0\n500\n0\n1.0\n'
# The deepest recursions: a segment and a square with no points at the deepest depth.
draw gencurve 640x480 '1\n32767\n0\n1.0\n'
draw gencurve 640x480 '4\n32767\n0\n1.0\n'
draw sqcurve 640x480 '2\n0\n'
draw sqcurve 640x480 '1\n0.5\n'
draw sqcurve 301x203 '4\n-0.5\n'
draw sqcurve 1000x1000 '7\n0.3\n'
draw triangle 7x1001 '6\n'
draw triangle 1600x1200 '9\n'

for ((i = 0; i < count; ++i)); do
    case $((i % 3)) in
    0)  # at most some 30000 lines
        pick -2 12; k=$picked
        pick 0 4; points=$picked
        [ $((RANDOM % 10)) = 0 ] && k=100
        edges=$((k < 3 ? 1 : k))
        depth=0 lines=$edges
        while [ $depth -lt 8 ] && [ $((lines * (points + 1))) -le 30000 ]; do
            depth=$((depth + 1)) lines=$((lines * (points + 1)))
        done
        pick 0 $depth
        answers="$k\n$picked\n$points\n"
        for ((p = 0; p < points; ++p)); do
            real 1; answers+="$picked "
            real 1; answers+="$picked\n"
        done
        real 3; answers+="$picked\n"
        size; draw gencurve "$picked" "$answers"
        ;;
    1)
        size; figure_size=$picked
        pick 1 6; answers="$picked\n"
        real 0; draw sqcurve "$figure_size" "$answers$picked\n"
        ;;
    2)
        size; figure_size=$picked
        pick -2 8; draw triangle "$figure_size" "$picked\n"
        ;;
    esac
done
echo "same_figures: $figures figures the same"
