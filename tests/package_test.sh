#!/bin/bash
# The .deb that cpack makes: its control fields, exactly the programs and their window
# part, the manual pages in both languages, the copyright, the changelog and lintian's
# overrides under /usr, a dependency on the package of every shared library the programs
# load and of the window part's but SDL2's, which is recommended, a tree that works once
# unpacked (and says what to install where SDL2 is missing), and no tag from lintian.
#   package_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR VERSION [unfortified]
# "unfortified": the build leaves out the C library's checked calls (a sanitizer's build).
set -euo pipefail
src=$1 build=$2 scratch=$3 version=$4 unfortified=${5:-}
rm -rf "$scratch"
mkdir -p "$scratch"
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
failed=0
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)  # the folder of lib that holds the window part
fail() { printf '%s\n' "$*" >&2; failed=1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$scratch/selfsim_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch" >&2; fail "no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = selfsim ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
grep -qE '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
# A summary line and a text of our own, not CPack's stock one.
[ "$(field Description | wc -l)" -gt 1 ] && ! field Description | grep -q CPack ||
    fail "Description: $(field Description)"

expected="./usr/bin/gencurve ./usr/bin/sqcurve ./usr/bin/triangle ./usr/lib/$arch/selfsim/window.so \
./usr/share/doc/selfsim/changelog.gz ./usr/share/doc/selfsim/copyright ./usr/share/lintian/overrides/selfsim \
./usr/share/man/man1/gencurve.1.gz ./usr/share/man/man1/sqcurve.1.gz ./usr/share/man/man1/triangle.1.gz \
./usr/share/man/man7/selfsim.7.gz \
./usr/share/man/ru/man1/gencurve.1.gz ./usr/share/man/ru/man1/sqcurve.1.gz ./usr/share/man/ru/man1/triangle.1.gz \
./usr/share/man/ru/man7/selfsim.7.gz"
packed=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sort | xargs)
[ "$packed" = "$expected" ] || fail "packed: $packed; expected: $expected"

# Every library a program or the window part needs, by its soname, comes from a package
# that Depends names; SDL2's, loaded with the part alone, from one that Recommends names.
packages() { field "$1" | sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' | xargs; }
depends=" $(packages Depends) " recommends=" $(packages Recommends) "
root=$scratch/root
dpkg -x "$deb" "$root"
for elf in usr/bin/gencurve usr/bin/sqcurve usr/bin/triangle usr/lib/$arch/selfsim/window.so; do
    for soname in $(readelf -d "$root/$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        owners=$(dpkg -S "*/$soname" 2>/dev/null | cut -d: -f1 | sed 's/, /\n/g' | sort -u) ||
            { fail "$elf needs $soname, which no installed package holds"; continue; }
        field=Depends named=$depends
        [[ $soname == libSDL2* ]] && field=Recommends named=$recommends
        found=
        for owner in $owners; do [[ $named == *" $owner "* ]] && found=1; done
        [ -n "$found" ] || fail "$elf needs $soname from $(xargs <<<"$owners"), but $field is:$named"
    done
done
[[ $depends != *" libsdl2"* ]] || fail "Depends names SDL2's package:$depends"
readelf -d "$root/usr/lib/$arch/selfsim/window.so" | grep -q 'NEEDED.*libSDL2' || fail "the window part does not link SDL2"
mkdir "$scratch/no_sdl2"
: >"$scratch/no_sdl2/$(readelf -d "$root/usr/lib/$arch/selfsim/window.so" | sed -n 's/.*(NEEDED).*\[\(libSDL2[^]]*\)\]/\1/p')"
for program in gencurve sqcurve triangle; do
    readelf -d "$root/usr/bin/$program" | grep -q 'NEEDED.*libSDL2' && fail "$program links SDL2 itself"

    SELFSIM_DRIVER=none SELFSIM_OUTPUT="$scratch/$program.png" "$root/usr/bin/$program" \
        <"$src/docs/examples/$program.txt" >/dev/null || fail "the unpacked $program does not draw"
    why=$(SELFSIM_DRIVER=window "$root/usr/bin/$program" <"$src/docs/examples/$program.txt" 2>&1 >/dev/null) || true
    [[ $why == *"нет дисплея, на котором открыть окно"* ]] || fail "the unpacked $program without a display: $why"
    # Where SDL2 cannot be loaded (here a file in its name that is no library), what to install.
    why=$(SELFSIM_DRIVER=window DISPLAY=:7919 LD_LIBRARY_PATH="$scratch/no_sdl2" "$root/usr/bin/$program" \
        <"$src/docs/examples/$program.txt" 2>&1 >/dev/null) || true
    [[ $why == *"библиотеку SDL2 ставит пакет libsdl2-2.0-0: apt install libsdl2-2.0-0"* ]] ||
        fail "the unpacked $program without SDL2: $why"
done
for page in man1/gencurve.1 man1/sqcurve.1 man1/triangle.1 man7/selfsim.7; do
    LC_ALL=C.UTF-8 man -l "$root/usr/share/man/$page.gz" | grep -q "^NAME" || fail "man cannot read the unpacked $page.gz"
    LC_ALL=C.UTF-8 man -l "$root/usr/share/man/ru/$page.gz" | grep -q "^ИМЯ" ||
        fail "man cannot read the unpacked ru/$page.gz"
done

# The changelog's newest entry is this version; the copyright carries LICENSE's terms.
doc=$root/usr/share/doc/selfsim
zcat "$doc/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "changelog: $(head -n 1 "$scratch/changelog"); expected version $version"
terms=$(sed -n '/^License:/,$p' "$doc/copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//')
[ "$terms" = "$(sed -n '/^Permission/,$p' "$src/LICENSE")" ] || fail "copyright: the terms differ from LICENSE's"

# No tag, not even a pedantic or an informational one, but those the package overrides
# and, in an unfortified build, the one that says so.
status=0
"$src/tests/private_home.sh" lintian --pedantic --display-info "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" ||
    status=$?
[ -z "$unfortified" ] || sed -i '/^I: selfsim: hardening-no-fortify-functions /d' "$scratch/lintian.log"
if grep -q '^[A-Z]: ' "$scratch/lintian.log"; then
    fail "lintian: $(cat "$scratch/lintian.log")"
elif [ "$status" -ne 0 ]; then
    fail "lintian fails with status $status: $(cat "$scratch/lintian.err")"
fi
exit $failed
