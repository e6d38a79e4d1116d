#!/usr/bin/env bash
# ./kit's commands around their tools: the kit runs from a copy of its tree
# with one program's record, stand-ins for ninja, cmake, ctest and dpkg-query
# (each writes down its arguments; STANDIN_FAILS names the one that prints an
# error and fails; STANDIN_MISSING makes every package read as missing), for
# apt-get (another package manager holds the lock at its first call), sudo
# and sleep, and a stand-in runner.
#   kit_commands.sh KIT_ROOT SCRATCH
set -u
root=$1 tree=$2
rm -rf "$tree"
mkdir -p "$tree/examples" "$tree/tools" "$tree/build/sim" "$tree/build/target" "$tree/bin"
cp "$root/kit" "$tree/kit"
echo 'probe | verdict | - | - | - | A probe.' > "$tree/examples/programs.txt"
: > "$tree/build/sim/build.ninja"
: > "$tree/build/target/build.ninja"
for tool in ninja cmake ctest; do
  cat > "$tree/bin/$tool" <<STANDIN
#!/bin/sh
echo "\$*" > "$tree/$tool.args"
if [ "\${STANDIN_FAILS:-}" = $tool ]; then
  echo "$tool: error: broken on purpose"
  exit 1
fi
STANDIN
done
# Every package reads as installed, or none with STANDIN_MISSING.
printf '#!/bin/sh\n[ -z "${STANDIN_MISSING:-}" ] || exit 1\nshift 2\nfor p; do echo "ii $p"; done\n' \
  > "$tree/bin/dpkg-query"
# As apt does while another package manager holds the lock: with a lock
# timeout it would wait that long without a word (written down), then fail.
cat > "$tree/bin/apt-get" <<STANDIN
#!/bin/sh
if [ ! -f "$tree/apt.locked" ]; then
  : > "$tree/apt.locked"
  case " \$* " in *Lock::Timeout*) echo "waited silently: \$*" >> "$tree/apt.silent" ;; esac
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2
  exit 100
fi
STANDIN
printf '#!/bin/sh\nexec "$@"\n' > "$tree/bin/sudo"
printf '#!/bin/sh\n' > "$tree/bin/sleep"
printf '#!/bin/sh\necho "runner ran"\n' > "$tree/tools/runprogram"
chmod +x "$tree"/bin/* "$tree/tools/runprogram"

failures=0
# check NAME STATUS REGEX COMMAND...: the command's status, and its standard
# output and error together matching REGEX.
check() {
  local name=$1 status=$2 regex=$3 out rc
  shift 3
  out=$(cd "$tree" && PATH="$tree/bin:$PATH" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -Ezq -- "$regex" <<<"$out"; then
    echo "FAILED $name: status $rc (expected $status), output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

check RunBuildsWithKitJobs 0 'runner ran' env KIT_JOBS=3 ./kit run probe
if ! grep -q -- '-j 3 probe' "$tree/ninja.args"; then
  echo "FAILED RunBuildsWithKitJobs: ninja $(cat "$tree/ninja.args")" >&2
  failures=$((failures + 1))
fi
check RunShowsAFailedBuild 1 'ninja: error: broken on purpose' env STANDIN_FAILS=ninja ./kit run probe
check BuildShowsAFailedBuild 1 'cmake: error: broken on purpose.*kit: the target build failed' \
  env STANDIN_FAILS=cmake ./kit build target
check TestShowsFailedTests 1 'ctest: error: broken on purpose.*tests: ' env STANDIN_FAILS=ctest ./kit test sim
check SetupSaysItWaitsForTheLock 0 'kit: installing .*kit: another package manager holds the package lock; waiting' \
  env STANDIN_MISSING=1 ./kit setup
if [ -f "$tree/apt.silent" ]; then
  echo "FAILED SetupSaysItWaitsForTheLock: apt $(cat "$tree/apt.silent")" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
