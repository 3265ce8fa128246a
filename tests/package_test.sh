#!/bin/bash
# The .deb that cpack makes: its control fields, exactly the programs and manual pages
# under /usr, a dependency on the package of every shared library the programs load, and
# a tree that works once unpacked.
#   package_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
src=$1 build=$2 scratch=$3 version=$4
rm -rf "$scratch"
mkdir -p "$scratch"
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
failed=0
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

expected="./usr/bin/gencurve ./usr/bin/sqcurve ./usr/bin/triangle ./usr/share/man/man1/gencurve.1.gz \
./usr/share/man/man1/sqcurve.1.gz ./usr/share/man/man1/triangle.1.gz"
packed=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sort | xargs)
[ "$packed" = "$expected" ] || fail "packed: $packed; expected: $expected"

# Every library a program needs, by its soname, comes from a package that Depends names.
depends=" $(field Depends | sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' | xargs) "
root=$scratch/root
dpkg -x "$deb" "$root"
for program in gencurve sqcurve triangle; do
    for soname in $(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        owners=$(dpkg -S "*/$soname" 2>/dev/null | cut -d: -f1 | sed 's/, /\n/g' | sort -u) ||
            { fail "$program needs $soname, which no installed package holds"; continue; }
        found=
        for owner in $owners; do [[ $depends == *" $owner "* ]] && found=1; done
        [ -n "$found" ] || fail "$program needs $soname from $(xargs <<<"$owners"), but Depends is:$depends"
    done

    SELFSIM_DRIVER=none SELFSIM_OUTPUT="$scratch/$program.png" "$root/usr/bin/$program" \
        <"$src/docs/examples/$program.txt" >/dev/null || fail "the unpacked $program does not draw"
    LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/$program.1.gz" | grep -q "^NAME" ||
        fail "man cannot read the unpacked $program.1.gz"
done
exit $failed
