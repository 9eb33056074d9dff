#!/usr/bin/env bash
# Runs every script of the corpus under our interpreter and under the stock
# one, and compares standard output and exit status. Message quoting differs
# between the two (`name' against 'name'), so backquotes are normalised.
#   run.sh VLUA CORPUS_DIR [STOCK_LUA]
set -u
vlua=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$2
stock=${3:-lua5.1}
if ! command -v "$stock" >/dev/null 2>&1; then
  echo "differential: $stock is not installed (scripts/deps.sh installs it)"
  exit 1
fi
cd "$dir" || exit 1
passed=0
failed=0
for script in *.lua; do
  want=$("$stock" "$script" 2>/dev/null | tr '`' "'"; echo "exit ${PIPESTATUS[0]}")
  got=$("$vlua" "$script" 2>/dev/null | tr '`' "'"; echo "exit ${PIPESTATUS[0]}")
  if [ "$want" == "$got" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "--- $script differs (< stock, > ours)"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -40
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
