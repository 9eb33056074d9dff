#!/usr/bin/env bash
# Checks the command-line tools end to end:
#  - vluac is deterministic and its chunks run under vlua like their source;
#  - vlua reports errors on standard error with exit status 1, reads
#    standard input, and hands its arguments to the script.
#   run.sh VLUA VLUAC
set -u
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
vlua=$(absolute "$1")
vluac=$(absolute "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

cat > "$work/prog.lua" <<'LUA'
local function greet(who) return "hello " .. who end
local t = {}
for i = 1, 5 do table.insert(t, i * i) end
print(greet("chunk"), table.concat(t, ","), L"wide" ~= nil, string.format("%5.2f", 1 / 3))
LUA
cd "$work" || exit 1
"$vluac" -o a.luac prog.lua
"$vluac" -o b.luac prog.lua
check "compiling twice gives identical bytes" cmp -s a.luac b.luac
check "the chunk runs like its source" test "$("$vlua" a.luac)" == "$("$vlua" prog.lua)"
check "the chunk name is @ and the file name" grep -q "prog.lua" a.luac

printf 'local s = string.dump(function() return 1 end)\nprint(string.len(s) > 22)\n' > dumpcheck.lua
check "string.dump works under vlua" test "$("$vlua" dumpcheck.lua)" == "true"

printf 'error("bad thing")\n' > fail.lua
"$vlua" fail.lua > out.txt 2> err.txt
status=$?
check "an error exits with 1" test "$status" -eq 1
check "the message goes to standard error" grep -q "fail.lua:1: bad thing" err.txt
check "nothing goes to standard output" test ! -s out.txt

printf 'x = = 1\n' > syntax.lua
"$vluac" -o never.luac syntax.lua 2> err.txt
check "vluac rejects a syntax error" test $? -eq 1 -a ! -e never.luac
check "vluac names the file and line" grep -q "syntax.lua:1:" err.txt

check "vlua reads standard input" test "$(echo 'print(1 + 1)' | "$vlua")" == "2"
printf 'print(arg[0], arg[1], arg[2])\n' > args.lua
check "arguments reach the script" test "$("$vlua" args.lua one two)" == "$(printf 'args.lua\tone\ttwo')"
"$vlua" missing.lua 2> /dev/null
check "a missing script exits with 1" test $? -eq 1
"$vluac" -o x.luac 2> /dev/null
check "vluac usage error" test $? -eq 2

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
