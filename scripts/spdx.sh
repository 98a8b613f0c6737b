#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# spdx.sh [--check] -- the licence line of every code file.
# Without an argument, adds "SPDX-License-Identifier: GPL-3.0-or-later" as a comment to every
# tracked code file that lacks it: "//" in C++ sources and headers, "#" in CMake files and
# scripts, after the "#!" line (and a Python coding line) where there is one, else first.
# With --check, changes nothing: lists the code files that lack it and fails when there are any.
# Code files are C and C++ sources and headers (and their .in templates), CMakeLists.txt and
# *.cmake, shell and Python scripts, and any other file that starts with "#!". Maps, pictures,
# layouts, Qt Designer forms, the desktop entry and other data are covered by
# packaging/copyright instead.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly identifier="SPDX-License-Identifier: GPL-3.0-or-later"
# The comment counts when it is a whole line among a file's first lines, its header.
readonly header_lines=5

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  -h | --help)
    # This comment block, after the "#!" line and without the licence line.
    awk -v skip="# $identifier" 'NR > 1 && /^#/ { if ($0 != skip) { sub(/^# ?/, ""); print } next } NR > 1 { exit }' "$0"
    exit 0
    ;;
  *)
    echo "spdx.sh: unknown argument: $1 (use --check, or nothing)" >&2
    exit 2
    ;;
esac

# Prints the comment leader of a code file ("//" or "#"), nothing for any other file.
comment_of() {
  local f=$1 base
  base=${f##*/}
  case "$base" in
    *.cpp | *.cc | *.c | *.h | *.hpp | *.cpp.in | *.h.in) echo "//" ;;
    CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.bash | *.py) echo "#" ;;
    *)
      # An executable script without a telling name, such as .ci/run.
      if starts_with_shebang "$f"; then echo "#"; fi
      ;;
  esac
}

# Whether the line, whole, is among the file's first lines.
has_identifier() {
  head -n "$header_lines" -- "$1" | grep -qxF -- "$2"
}

starts_with_shebang() {
  [ "$(head -c 2 -- "$1" | tr -d '\0')" = "#!" ]
}

# Writes the line into a file: after a "#!" line and a Python coding line, else first.
add_identifier() {
  local f=$1 line=$2 after=0 tmp
  if starts_with_shebang "$f"; then
    after=1
    if sed -n 2p -- "$f" | grep -qE '^[ \t\f]*#.*coding[:=][ \t]*[-_.a-zA-Z0-9]+'; then after=2; fi
  fi
  tmp=$(mktemp)
  {
    head -n "$after" -- "$f"
    printf '%s\n' "$line"
    tail -n "+$((after + 1))" -- "$f"
  } >"$tmp"
  # Written back in place, so the file keeps its mode.
  cat "$tmp" >"$f"
  rm -f "$tmp"
}

# The tracked files; outside a git checkout, every file but the build folders.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached | sort -zu
  else
    find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\0' | sort -z
  fi
}

# The whole run is one function, read before it starts, so that adding the line to this
# script itself does not disturb the shell reading it.
main() {
  local missing=0 f leader
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue  # deleted in the working tree, or a link
    leader=$(comment_of "$f")
    [ -n "$leader" ] || continue
    has_identifier "$f" "$leader $identifier" && continue
    missing=$((missing + 1))
    if [ "$check" -eq 1 ]; then
      echo "$f"
    else
      add_identifier "$f" "$leader $identifier"
      echo "added: $f"
    fi
  done < <(list_files)

  if [ "$check" -eq 1 ] && [ "$missing" -gt 0 ]; then
    echo "spdx.sh: $missing code file(s) lack \"$identifier\"; run scripts/spdx.sh to add it" >&2
    return 1
  fi
  [ "$check" -eq 1 ] || echo "spdx.sh: added the line to $missing file(s)"
  return 0
}

main; exit
