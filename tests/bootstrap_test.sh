#!/bin/bash
# scripts/bootstrap while another apt holds the package lock: it says that it waits and
# goes on once the lock is free, gives up once the lock has been held past its bound, and
# ends at once on any other failure of apt-get; and what each set installs. apt-get, dpkg,
# dpkg-query, npm, id, sleep and date are stand-ins on PATH: nothing is installed and no
# time is waited.
#   bootstrap_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/scripts"
# A copy, so that what it would install in the tree (the page test's checker) is missing.
cp "$src/scripts/bootstrap" "$scratch/scripts/"
failed=0
fail() { printf '%s\n' "$*" >&2; failed=1; }

# apt-get fails for the first $LOCKED calls as when another apt holds the lock, or with
# $FAILURE, and logs its arguments; dpkg-query finds nothing installed; root runs it; the
# clock moves 12 s at each reading and sleep returns at once.
cat >"$scratch/bin/apt-get" <<'STAND_IN'
#!/bin/sh
echo "$*" >>"$SCRATCH/calls"
n=$(wc -l <"$SCRATCH/calls")
if [ "$n" -le "$LOCKED" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    exit 100
fi
[ -z "$FAILURE" ] || { echo "$FAILURE" >&2; exit 100; }
echo "apt-get $1 done"
STAND_IN
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
# dpkg knows no foreign architecture; it and npm log their arguments among apt-get's.
printf '#!/bin/sh\necho "dpkg $*" >>"$SCRATCH/calls"\n' >"$scratch/bin/dpkg"
printf '#!/bin/sh\necho "npm $*" >>"$SCRATCH/calls"\n' >"$scratch/bin/npm"
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
printf '#!/bin/sh\n' >"$scratch/bin/sleep"
cat >"$scratch/bin/date" <<'STAND_IN'
#!/bin/sh
echo x >>"$SCRATCH/clock"
echo $((1000000 + 12 * $(wc -l <"$SCRATCH/clock")))
STAND_IN
chmod +x "$scratch/bin/"*

# bootstrap_with LOCKED FAILURE [SET]: its status, and its output in $scratch/out and err.
bootstrap_with() {
    rm -f "$scratch/calls" "$scratch/clock"
    : >"$scratch/calls"
    status=0
    PATH="$scratch/bin:$PATH" SCRATCH=$scratch LOCKED=$1 FAILURE=$2 \
        "$scratch/scripts/bootstrap" "${3:-build}" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
}
waiting="selfsim: another apt holds the package lock; waiting for it, at most 5 minutes:"

# Held for three tries of the update: said once, then the update and the install, each
# tried first without waiting, so that a lock held is told at once.
bootstrap_with 3 ""
[ "$status" -eq 0 ] || fail "a lock released: status $status; $(cat "$scratch/err")"
[ "$(grep -cF "$waiting" "$scratch/err")" -eq 1 ] || fail "a lock released: not said once that it waits: $(cat "$scratch/err")"
grep -q "^  E: Could not get lock .*(unattended-upgr)$" "$scratch/err" || fail "a lock released: apt's words not shown"
calls=$(cut -d' ' -f1-3 "$scratch/calls" | xargs -d '\n' printf '%s|')
[ "$calls" = "-o DPkg::Lock::Timeout=0 update|-o DPkg::Lock::Timeout=10 update|-o DPkg::Lock::Timeout=10 update|\
-o DPkg::Lock::Timeout=10 update|-o DPkg::Lock::Timeout=0 install|" ] || fail "a lock released: apt-get called as $calls"
grep -q "install -y --no-install-recommends .*libsdl2-dev" "$scratch/calls" || fail "a lock released: no install"

# Held for good: given up after five minutes of the clock, with apt's reason.
bootstrap_with 1000 ""
[ "$status" -eq 1 ] || fail "a lock held: status $status"
grep -q "selfsim: the install failed" "$scratch/err" || fail "a lock held: $(tail -n 3 "$scratch/err")"
tries=$(wc -l <"$scratch/calls")
if [ "$tries" -lt 20 ] || [ "$tries" -gt 30 ]; then fail "a lock held: tried $tries times in 5 minutes"; fi

# Any other failure: at once, in apt's words, and no word of waiting.
bootstrap_with 0 "E: Unable to locate package libsdl2-dev"
[ "$status" -eq 1 ] || fail "another failure: status $status"
[ "$(wc -l <"$scratch/calls")" -eq 1 ] || fail "another failure: tried again: $(cat "$scratch/calls")"
grep -q "^E: Unable to locate package libsdl2-dev$" "$scratch/err" || fail "another failure: apt's words not shown"
! grep -qF "$waiting" "$scratch/err" || fail "another failure: said that it waits"
# What a set installs, in one apt-get install: the quick loop's only what its tests need;
# every test's also the cross and browser builds' packages, with the arm64 architecture
# added before the lists are updated, and the page test's checker. A set, then packages
# it installs and packages it must not, comma-separated, and whether arm64 and npm come in.
while read -r set installed left_out arm64_and_npm; do
    bootstrap_with 0 "" "$set"
    [ "$status" -eq 0 ] || fail "$set: status $status; $(cat "$scratch/err")"
    [ "$(grep -c '^-o DPkg::Lock::Timeout=0 install ' "$scratch/calls")" -eq 1 ] ||
        fail "$set: not one install: $(cat "$scratch/calls")"
    install=" $(grep '^-o DPkg::Lock::Timeout=0 install ' "$scratch/calls" || true) "
    for package in ${installed//,/ }; do
        [[ $install == *" $package "* ]] || fail "$set: $package not installed: $install"
    done
    for package in ${left_out//,/ }; do
        [[ $install != *" $package "* ]] || fail "$set: $package installed: $install"
    done
    added=$(awk '/^dpkg --add-architecture arm64$/ { print NR; exit }' "$scratch/calls")
    updated=$(awk '/ update$/ { print NR; exit }' "$scratch/calls")
    axe=$(grep -c '^npm install .*axe-core@' "$scratch/calls" || true)
    if [ "$arm64_and_npm" = yes ]; then
        [ -n "$added" ] && [ "$added" -lt "$updated" ] || fail "$set: arm64 not added before the update: $(cat "$scratch/calls")"
        [ "$axe" -eq 1 ] || fail "$set: the page test's checker not installed: $(cat "$scratch/calls")"
    else
        [ -z "$added" ] && [ "$axe" -eq 0 ] || fail "$set: arm64 or npm: $(cat "$scratch/calls")"
    fi
done <<'CASES'
check libgtest-dev,libgmock-dev,libpng-dev,libx11-dev,libsdl2-dev chromium,clang-14,emscripten,xvfb,tmux,lintian,g++-aarch64-linux-gnu no
test libgtest-dev,tmux,xvfb,clang-14,emscripten,chromium,chromium-driver,lintian,g++-aarch64-linux-gnu,qemu-user,libsdl2-dev:arm64,zlib1g-dev:arm64 - yes
CASES
exit $failed
