#!/usr/bin/env bash
# Checks the platform layer's folders against their CMake targets and the X11 inventory.
#   check_layering.sh includes  PLATFORM_DIR   every include across folders follows a link of
#                                              the folders' CMake targets; X headers stay in x11
#   check_layering.sh inventory PLATFORM_DIR   the X calls of x11 are those inventory.md lists,
#                                              and those its xlib_functions.h opens
set -uo pipefail
export LC_ALL=C

mode=$1
platform=$2
folders=(common kernel x11 gdi user)
failures=0

fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

# The folders a folder's library links, read from its CMakeLists.txt (tlgdi is gdi, and so on).
linked_folders() {
  sed -n '/target_link_libraries(/,/)/p' "$platform/$1/CMakeLists.txt" | grep -oE '\btl[a-z0-9]+' |
    sed 's/^tl//' | grep -vx "$1" | sort -u
}

sources() { find "$platform/$1" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | sort; }

check_includes() {
  local folder file target
  for folder in "${folders[@]}"; do
    local allowed
    allowed=" $(linked_folders "$folder" | tr '\n' ' ') "
    for file in $(sources "$folder"); do
      while read -r target; do
        [[ "$allowed" == *" $target "* ]] ||
          fail "${file#"$platform"/} includes $target, which $folder's library does not link"
      done < <(grep -oE '^#include "\.\./[a-z0-9_]+/' "$file" | sed -E 's|.*\.\./([a-z0-9_]+)/|\1|')
      if [ "$folder" != x11 ] || { [ "${file##*/}" != xlib.h ] && [[ "$file" == *.h ]]; }; then
        if grep -qE '^#include <(X11|fontconfig)/' "$file"; then
          fail "${file#"$platform"/} includes an X header; only the files of x11 (not its public headers) may"
        fi
      fi
      if [ "$folder" != x11 ] && grep -qE '^#include "(\.\./x11/)?xlib\.h"' "$file"; then
        fail "${file#"$platform"/} includes x11/xlib.h, which is private to x11"
      fi
    done
  done
}

# Xlib's display macros that the layer may use like functions.
macros='BlackPixel|WhitePixel|ConnectionNumber|DefaultColormap|DefaultDepth|DefaultScreen|DefaultVisual|DefaultRootWindow|DisplayHeight|DisplayWidth|DisplayString|NextRequest|RootWindow|ScreenCount'
calls='\b(X[A-Z][A-Za-z0-9]*|Xutf8[A-Z][A-Za-z0-9]*|Xft[A-Z][A-Za-z0-9]*|Xkb[A-Z][A-Za-z0-9]*|Xinerama[A-Z][A-Za-z0-9]*|Fc[A-Z][A-Za-z0-9]*|'"$macros"')\('

# "function file" pairs, one a line.
calls_in_code() {
  local file
  for file in $(sources x11); do
    grep -oE "$calls" "$file" | sed 's/($//' | sort -u | sed "s|\$| ${file##*/}|"
  done | sort -u
}

calls_in_inventory() {
  grep -E '^\| `[A-Za-z0-9_]+` \|' "$platform/x11/inventory.md" |
    awk -F'|' '{ gsub(/[` ]/, "", $2); n = split($3, files, ","); for (i = 1; i <= n; ++i) { f = files[i]; gsub(/ /, "", f); print $2 " " f } }' |
    sort -u
}

# The functions x11 finds in the X libraries when it opens them: the inventory's, less the macros.
functions_opened() {
  grep -oE '^TOLVANE_X_FUNCTION\([A-Za-z0-9]+, [A-Za-z0-9_]+\)' "$platform/x11/xlib_functions.h" |
    sed -E 's/.*, ([A-Za-z0-9_]+)\)/\1/' | sort -u
}

check_inventory() {
  local folder file pair name
  for folder in "${folders[@]}"; do
    [ "$folder" = x11 ] && continue
    for file in $(sources "$folder"); do
      while read -r line; do
        fail "X call outside x11: ${file#"$platform"/}:$line"
      done < <(grep -nE "$calls" "$file")
    done
  done
  while read -r pair; do
    fail "x11/${pair#* } calls ${pair% *}, which inventory.md does not list for it"
  done < <(comm -23 <(calls_in_code) <(calls_in_inventory))
  while read -r pair; do
    fail "inventory.md lists ${pair% *} in ${pair#* }, which does not call it"
  done < <(comm -13 <(calls_in_code) <(calls_in_inventory))
  while read -r name; do
    fail "xlib_functions.h and inventory.md disagree on $name"
  done < <(comm -3 <(functions_opened) <(calls_in_inventory | cut -d' ' -f1 | grep -vxE "$macros" | sort -u) | tr -d '\t')
}

case "$mode" in
  includes) check_includes ;;
  inventory) check_inventory ;;
  *) echo "usage: $0 includes|inventory PLATFORM_DIR" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ]
