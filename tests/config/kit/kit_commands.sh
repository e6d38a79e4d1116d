#!/usr/bin/env bash
# ./kit's commands around their tools: the kit runs from a copy of its tree
# with one program's record (after comment lines), stand-ins for ninja, cmake,
# ctest and dpkg-query (each writes down its arguments; STANDIN_FAILS names
# the one that prints an error and fails; STANDIN_MISSING makes every package
# read as missing), for apt-get (another package manager holds the lock at
# its first call), sudo and sleep, and a stand-in runner.
#   kit_commands.sh KIT_ROOT SCRATCH
set -u
root=$1 tree=$2
rm -rf "$tree"
mkdir -p "$tree/examples" "$tree/tools" "$tree/testing" "$tree/build/sim" "$tree/build/target" "$tree/bin"
cp "$root/kit" "$tree/kit"
cp "$root/testing/junit_report.py" "$tree/testing/"
printf '# The records, as in the kit.\n#\nprobe | verdict | - | - | - | A probe.\n' > "$tree/examples/programs.txt"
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

# check_line NAME STATUS REGEX COMMAND...: as check, the output one line.
check_line() {
  local name=$1 status=$2 regex=$3 out rc
  shift 3
  out=$(cd "$tree" && PATH="$tree/bin:$PATH" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$status" ] || [[ $out == *$'\n'* ]] || ! grep -Eq -- "$regex" <<<"$out"; then
    echo "FAILED $name: status $rc (expected $status), output (expected one line):" >&2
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

# The size report before any target build says what to do.
check_line SizeBeforeAnyBuild 1 '^kit: no device images yet: ./kit build target builds them' ./kit size

# ./kit run takes a program's whole name only, and refuses anything else in
# one line before building: a prefix of a name, a comment line of the records,
# a name nobody gave.
for name in prob '#' nosuch 'probe*'; do
  rm -f "$tree/ninja.args"
  check_line "RunRefuses'$name'" 64 "^kit: no program named '[^']*' \\(./kit list names them\\)$" ./kit run "$name"
  if [ -f "$tree/ninja.args" ]; then
    echo "FAILED RunRefuses'$name': ninja $(cat "$tree/ninja.args")" >&2
    failures=$((failures + 1))
  fi
done

# A program folder without its record is named, with the record to add, in
# one line, before the build's configuration would stop on it.
mkdir -p "$tree/examples/basic/probe" "$tree/examples/basic/fresh"
echo 'kit_example(probe VARIANT ZurovoD SOURCES probe.c VERDICT "x")' > "$tree/examples/basic/probe/CMakeLists.txt"
echo 'kit_example(fresh VARIANT ZurovoD SOURCES fresh.c VERDICT "x")' > "$tree/examples/basic/fresh/CMakeLists.txt"
rm -f "$tree/ninja.args"
check_line RunNamesAFolderWithoutRecord 64 \
  '^kit: examples/basic/fresh has no record in examples/programs.txt; add the line: fresh [|] verdict [|] - [|] - [|] - [|] What the program shows, in a sentence\.$' \
  ./kit run probe
[ ! -f "$tree/ninja.args" ] || { echo "FAILED RunNamesAFolderWithoutRecord: ninja ran" >&2; failures=$((failures + 1)); }
rm -r "$tree/examples/basic/fresh"
check RunWithEveryRecord 0 'runner ran' ./kit run probe

# ./kit test: the kit's own lines on standard error, the rest on standard
# output; the JUnit report completed (the build as the suite, the host, class
# names, failure messages).
cat > "$tree/bin/ctest" <<STANDIN
#!/bin/sh
cat > "$tree/build/sim/junit.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="2" failures="1" disabled="0" skipped="0" hostname="" time="1" timestamp="2026-01-01T00:00:00">
	<testcase name="Runner.VerdictThenEnd2" classname="Runner.VerdictThenEnd2" time="0.1" status="run">
		<system-out>ok</system-out>
	</testcase>
	<testcase name="Kit.Run.Broken" classname="Kit.Run.Broken" time="0.1" status="fail">
		<failure message=""/>
		<system-out>CMake Error at run_program.cmake:48 (message):
  exit status 3, expected 0
</system-out>
	</testcase>
</testsuite>
XML
echo "1/2 Test #1: Runner.VerdictThenEnd2 ...........   Passed    0.10 sec"
echo "2/2 Test #2: Kit.Run.Broken ...................***Failed    0.10 sec"
exit 8
STANDIN
out=$(cd "$tree" && PATH="$tree/bin:$PATH" ./kit test sim 2>/dev/null)
if grep -q '^kit:' <<<"$out"; then
  echo "FAILED KitLinesOnStandardError: on standard output:" >&2
  echo "$out" >&2
  failures=$((failures + 1))
else
  echo "ok KitLinesOnStandardError"
fi
junit=$(cat "$tree/build/sim/junit.xml" 2>/dev/null)
for expected in '<testsuite name="sim" [^>]*hostname="[^"]+"' \
                '<testcase name="VerdictThenEnd2" classname="Runner" ' \
                '<testcase name="Broken" classname="Kit.Run" ' \
                '<failure message="Failed: exit status 3, expected 0"'; do
  if ! grep -Eq -- "$expected" <<<"$junit"; then
    echo "FAILED JUnitReportCompleted: no match for '$expected' in:" >&2
    echo "$junit" >&2
    failures=$((failures + 1))
  fi
done

exit $((failures > 0))
