#!/bin/bash
# Every command in the README's ```sh blocks, run as written and in order, in a copy of
# the source tree with a build folder of its own, a home of its own and no display; and
# every picture the README shows is there.
#   readme_test.sh SOURCE_DIR SCRATCH_DIR
# Some commands are not run as written:
#   make test      is the suite itself (CI runs it, and it runs this test): left out,
#   make check     and so is its quick part, and
#   make web       which make test runs too, in its last step (make test-web);
#   make run       waits for answers: they come from docs/examples, the figure goes to a file;
#   apt install    needs root and changes the system: apt-get simulates it, its planner's
#                  log (which even a simulation writes, as root) sent nowhere.
set -euo pipefail
src=$1 copy=$2
rm -rf "$copy"
mkdir -p "$copy/home"
shopt -s dotglob
for entry in "$src"/*; do
    case ${entry##*/} in build | build-* | out | tmp | .git) continue ;; esac
    [[ $copy/ == "$entry"/* ]] && continue  # a build folder elsewhere in the tree holds the copy
    cp -R "$entry" "$copy/"
done
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
export HOME=$copy/home
failed=0
fail() { printf '%s\n' "$*" >&2; failed=1; }

for picture in $(grep -o '](docs/images/[^)]*)' "$src/README.md" | sed 's/^](\(.*\))$/\1/'); do
    [ -s "$src/$picture" ] || fail "README.md shows $picture, which is not there"
done

commands=$(sed -n '/^```sh$/,/^```$/{/^```/d;p}' "$src/README.md")
[ -n "$commands" ] || fail "README.md has no \`\`\`sh block"
while IFS= read -r command; do
    [ -n "$command" ] || continue
    case $command in
    "make test"* | "make check"* | "make web"*) continue ;;
    "make run"*) run=(env SELFSIM_DRIVER=none SELFSIM_OUTPUT=run.png bash -c "$command") input=docs/examples/gencurve.txt ;;
    "apt install "*) run=(bash -c "apt-get install --simulate -o Dir::Log::Planner=/dev/null ${command#apt install }") input=/dev/null ;;
    *) run=(bash -c "$command") input=/dev/null ;;
    esac
    if ! (cd "$copy" && "${run[@]}" <"$input" >"$copy/log" 2>&1); then
        fail "README.md: this fails: $command"$'\n'"$(tail -n 20 "$copy/log")"
        continue
    fi
    for output in $(grep -o 'SELFSIM_OUTPUT=[^ ]*' <<<"$command" | cut -d= -f2); do
        [ -s "$copy/$output" ] || fail "README.md: $command writes no $output"
    done
done <<<"$commands"
exit $failed
