#!/usr/bin/env bash
# scripts/mutate.sh [--keep] [FAULTS [NAME...]] - plants known faults one at a time in a scratch
# copy of the tree, rebuilds the tests that should see each one (the fault's build targets and
# every test program its ctest regex runs), runs them and prints whether the fault was caught
# (a test failed) or missed (every test passed). Not part of CI.
#
# FAULTS (default scripts/mutations.txt) holds one fault a line, fields split by tabs:
#   name  file  sed-script  build-targets  ctest-regex
# The sed script must change the file (a fault that no longer applies is reported as
# "stale"). Lines starting with '#' are comments. With NAMEs only those faults are planted.
# The scratch copy is build-mutate/ (with its build in build-mutate/build, so ccache reuses
# what the usual build/ compiled); --keep leaves it for the next run.
set -euo pipefail
usage() { echo "usage: scripts/mutate.sh [--keep] [FAULTS [NAME...]]" >&2; exit 2; }
keep=0
case "${1:-}" in
  -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --keep) keep=1; shift ;;
  -*) usage ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
faults="${1:-$root/scripts/mutations.txt}"
[ $# -gt 0 ] && shift
[ -r "$faults" ] || { echo "mutate: cannot read $faults" >&2; exit 1; }
faults="$(cd "$(dirname "$faults")" && pwd)/$(basename "$faults")"
wanted=" $* "
# A name that no fault has (a typo) would otherwise plant nothing and look like success.
for name in "$@"; do
  cut -f1 "$faults" | grep -qxF -- "$name" || { echo "mutate: no fault named $name in $faults" >&2; exit 1; }
done

scratch="$root/build-mutate"
mkdir -p "$scratch"
# The tracked files as they are now (uncommitted edits included).
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$scratch"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON \
  >"$scratch/configure.log" 2>&1 || { echo "mutate: configure failed, see $scratch/configure.log" >&2; exit 1; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The test programs of the build that the ctest regex runs (their names are their targets). Each is
# rebuilt with the fault in before the tests run: a program that only the regex reaches would
# otherwise run as an earlier fault left it.
programs_for() {
  ctest --test-dir "$scratch/build" -N -V -R "$1" 2>/dev/null |
    sed -n 's/^[0-9]*: Test command: //p' | tr ' ' '\n' | tr -d '"' |
    sed -n "s|^$scratch/build/bin/\([^/]*\)\$|\1|p" | sort -u | tr '\n' ' '
}

caught=0 missed=0 other=0
while IFS=$'\t' read -r name file script targets regex; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  [[ "$wanted" != "  " && "$wanted" != *" $name "* ]] && continue
  target="$scratch/$file"
  if [ ! -f "$target" ]; then echo "stale   $name ($file is gone)"; other=$((other + 1)); continue; fi
  cp "$target" "$target.orig"
  sed -i -e "$script" "$target"
  if cmp -s "$target" "$target.orig"; then
    verdict="stale   $name (the pattern no longer matches $file)"; other=$((other + 1))
  # shellcheck disable=SC2086
  elif ! nice cmake --build "$scratch/build" --target $targets -- -j"${MUTATE_JOBS:-3}" >"$scratch/$name.log" 2>&1 ||
       ! programs="$(programs_for "$regex")" ||
       { [ -n "$programs" ] &&
         ! nice cmake --build "$scratch/build" --target $programs -- -j"${MUTATE_JOBS:-3}" >>"$scratch/$name.log" 2>&1; }; then
    verdict="broken  $name (does not build, see build-mutate/$name.log)"; other=$((other + 1))
  elif ctest --test-dir "$scratch/build" -R "$regex" -j"${MUTATE_JOBS:-3}" --timeout 300 >>"$scratch/$name.log" 2>&1; then
    if grep -q "No tests were found" "$scratch/$name.log"; then
      verdict="broken  $name (no test matches $regex)"; other=$((other + 1))
    else
      verdict="MISSED  $name"; missed=$((missed + 1))
    fi
  else
    failing=$(grep -E '^\s+[0-9]+ - ' "$scratch/$name.log" | sed -E 's/^\s+[0-9]+ - ([^ ]+).*/\1/' | head -3 | tr '\n' ' ')
    verdict="caught  $name by ${failing:-a failing test}"; caught=$((caught + 1))
  fi
  # The restored file must look newer than the objects built from the faulty one, or the build
  # would keep the fault compiled into every later run.
  mv "$target.orig" "$target"
  touch "$target"
  echo "$verdict"
done <"$faults"
echo "caught $caught, missed $missed, stale or broken $other"
[ "$keep" = 1 ] || rm -rf "$scratch"
[ "$missed" = 0 ] && [ "$other" = 0 ]
