#!/usr/bin/env bash
# ./kit run builds with KIT_JOBS parallel jobs: the kit is run from a copy of
# its tree with a built program's record, a stand-in ninja that writes down
# its arguments and a stand-in runner.
#   run_jobs.sh KIT_ROOT SCRATCH
set -eu
root=$1 tree=$2
rm -rf "$tree"
mkdir -p "$tree/examples" "$tree/tools" "$tree/build/sim" "$tree/bin"
cp "$root/kit" "$tree/kit"
echo 'probe | verdict | - | - | - | A probe.' > "$tree/examples/programs.txt"
: > "$tree/build/sim/build.ninja"
printf '#!/bin/sh\necho "$@" > "%s/ninja.args"\n' "$tree" > "$tree/bin/ninja"
printf '#!/bin/sh\nexit 0\n' > "$tree/tools/runprogram"
chmod +x "$tree/bin/ninja" "$tree/tools/runprogram"
KIT_JOBS=3 PATH="$tree/bin:$PATH" "$tree/kit" run probe 2>/dev/null
args=$(cat "$tree/ninja.args")
case " $args " in
  *" -j 3 "*) echo "ninja $args" ;;
  *) echo "KIT_JOBS=3 not passed on: ninja $args" >&2; exit 1 ;;
esac
