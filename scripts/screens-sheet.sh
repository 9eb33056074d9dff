#!/usr/bin/env bash
# scripts/screens-sheet.sh BUILD OUT.png - draws every screen and dialog of the front end headless
# (the fixed-text test's frames, with the built game data) and puts them on one contact sheet.
set -euo pipefail
usage() { echo "usage: scripts/screens-sheet.sh BUILD OUT.png   (BUILD a build folder with tests on)"; }
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  ''|-*) usage >&2; exit 2 ;;
esac
[ $# -eq 2 ] || { usage >&2; exit 2; }
build=$1
out=$2
for program in frontend_dialog_tests frontend_tests artgen; do
  [ -x "$build/bin/$program" ] || { echo "screens-sheet: no $build/bin/$program (build it first)" >&2; exit 1; }
done
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
# The tests run where ctest runs them, so they find the game data beside them.
for run in "frontend_dialog_tests Screens/FixedTexts.*" "frontend_tests HiscoreTest.EveryTextFitsItsBoxInEachState"; do
  set -- $run
  (cd "$build/bin" && VANTOREL_SCREEN_FRAMES="$frames" "./$1" --gtest_filter="$2" >"$frames/log.txt" 2>&1) ||
    { echo "screens-sheet: a screen's texts do not fit ($1 says):" >&2; tail -20 "$frames/log.txt" >&2; }
done
rm -f "$frames/log.txt"
[ -n "$(ls "$frames")" ] || { echo "screens-sheet: no frames were drawn" >&2; exit 1; }
"$build/bin/artgen" --sheet "$out" "$frames" 1
echo "screens-sheet: $out"
