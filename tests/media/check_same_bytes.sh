#!/usr/bin/env bash
# Makes the test media twice, both runs at once, into two fresh folders and
# compares every file byte for byte: a file that differs between runs makes the
# tests that read it pass or fail by chance.
set -euo pipefail
generate=${1:?usage: check_same_bytes.sh GENERATE_SCRIPT WORK_FOLDER}
base=${2:?usage: check_same_bytes.sh GENERATE_SCRIPT WORK_FOLDER}
mkdir -p "$base"
tmp=$(mktemp -d "$base/same-bytes-XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT

bash "$generate" "$tmp/a" >"$tmp/a.log" 2>&1 &
first=$!
bash "$generate" "$tmp/b" >"$tmp/b.log" 2>&1 &
second=$!
failed=0
wait "$first" || { echo "first run failed:"; cat "$tmp/a.log"; failed=1; }
wait "$second" || { echo "second run failed:"; cat "$tmp/b.log"; failed=1; }
[ "$failed" -eq 0 ] || exit 1

count=$(find "$tmp/a/" -type f | wc -l)
if [ "$count" -lt 2 ]; then
  echo "the first run made $count files"
  exit 1
fi
# Names only one run made, and files whose bytes differ.
if ! diff -r "$tmp/a/" "$tmp/b/"; then
  echo "the two runs made different media"
  exit 1
fi
echo "both runs made the same $count files, byte for byte"
