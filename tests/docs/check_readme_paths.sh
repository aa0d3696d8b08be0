#!/usr/bin/env bash
# Every file and folder the README names is in the tree: a path in backticks
# (one with a slash) is found as written from the repository's root, or as the
# end of a path in it (a header named as it is included). Paths with a
# placeholder (<feature>), in the home folder (~) or behind a variable ($) name
# no file of the tree and are skipped.
set -euo pipefail
root=$(realpath -- "${1:?usage: check_readme_paths.sh REPOSITORY_ROOT}")
cd "$root"
missing=0
while IFS= read -r path; do
  case $path in *'<'* | '~'* | *'$'* | *' '* | -*) continue ;; esac
  [[ $path == */* ]] || continue
  name=${path%/}
  [ -e "$name" ] && continue
  found=$(find . -mindepth 1 \( -name '.*' -o -name 'build*' \) -prune -o -path "*/$name" -print -quit)
  [ -n "$found" ] && continue
  echo "README.md names $path, which is not in the tree" >&2
  missing=1
done < <(grep -o '`[^`]*`' README.md | tr -d '`' | sort -u)
exit "$missing"
