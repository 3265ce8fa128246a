#!/bin/bash
# `cmake --install` into a fresh prefix: the three programs in bin, which draw from there
# and find their window part in lib/ARCH/selfsim,
# their manual pages and selfsim(7) in share/man/man1, man7 and share/man/ru/man1, man7,
# where man finds them in English and in Russian, and the copyright and the changelog in share/doc/selfsim;
# nothing else. Then scripts/uninstall (make uninstall) removes all of it, and what else is
# in the prefix stays.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
failed=0
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)  # the folder of lib that holds the window part
fail() { printf '%s\n' "$*" >&2; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/gencurve bin/sqcurve bin/triangle lib/$arch/selfsim/window.so share/doc/selfsim/changelog.gz share/doc/selfsim/copyright \
share/man/man1/gencurve.1.gz share/man/man1/sqcurve.1.gz share/man/man1/triangle.1.gz share/man/man7/selfsim.7.gz \
share/man/ru/man1/gencurve.1.gz share/man/ru/man1/sqcurve.1.gz share/man/ru/man1/triangle.1.gz share/man/ru/man7/selfsim.7.gz"
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort | xargs)
[ "$installed" = "$expected" ] || fail "installed: $installed; expected: $expected"

for program in gencurve sqcurve triangle; do
    SELFSIM_DRIVER=none SELFSIM_OUTPUT="$prefix/$program.svg" "$prefix/bin/$program" \
        <"$src/docs/examples/$program.txt" >/dev/null || fail "the installed $program does not draw"
    # Its window part loads: with no display, SDL's own reason.
    why=$(SELFSIM_DRIVER=window "$prefix/bin/$program" <"$src/docs/examples/$program.txt" 2>&1 >/dev/null) || true
    [[ $why == *"нет дисплея, на котором открыть окно"* ]] || fail "the installed $program without a display: $why"
done
for page in 1/gencurve 1/sqcurve 1/triangle 7/selfsim; do
    section=${page%/*} name=${page#*/}
    for language in "" ru; do
        found=$(MANPATH=$prefix/share/man man ${language:+-L "$language"} -w "$section" "$name") || found=
        [ "$found" = "$prefix/share/man/${language:+$language/}man$section/$name.$section.gz" ] ||
            fail "man ${language:+-L $language }finds for $name($section): '$found'"
    done
done
# Another package's files in the same folders (the figures drawn above are others too), and
# one of ours gone already.
touch "$prefix/bin/other"
mkdir "$prefix/share/doc/other"
touch "$prefix/share/doc/other/copyright"
rm "$prefix/share/man/ru/man1/sqcurve.1.gz"
"$src/scripts/uninstall" "$build" "$prefix" || fail "uninstall fails with status $?"
left=$(cd "$prefix" && find . ! -type d -o -name selfsim | sed 's|^\./||' | sort | xargs)
[ "$left" = "bin/other gencurve.svg share/doc/other/copyright sqcurve.svg triangle.svg" ] ||
    fail "left after uninstall: $left"
exit $failed
