#!/bin/bash
# scripts/bootstrap while another apt holds the package lock: it says that it waits and
# goes on once the lock is free, gives up once the lock has been held past its bound, and
# ends at once on any other failure of apt-get. apt-get, dpkg-query, id, sleep and date
# are stand-ins on PATH: nothing is installed and no time is waited.
#   bootstrap_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"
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
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
printf '#!/bin/sh\n' >"$scratch/bin/sleep"
cat >"$scratch/bin/date" <<'STAND_IN'
#!/bin/sh
echo x >>"$SCRATCH/clock"
echo $((1000000 + 12 * $(wc -l <"$SCRATCH/clock")))
STAND_IN
chmod +x "$scratch/bin/"*

# bootstrap_with LOCKED FAILURE: its status, and its output in $scratch/out and err.
bootstrap_with() {
    rm -f "$scratch/calls" "$scratch/clock"
    : >"$scratch/calls"
    status=0
    PATH="$scratch/bin:$PATH" SCRATCH=$scratch LOCKED=$1 FAILURE=$2 \
        "$src/scripts/bootstrap" build >"$scratch/out" 2>"$scratch/err" || status=$?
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
exit $failed
