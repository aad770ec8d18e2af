#!/usr/bin/env bash
# Removes what `make install` installed, as listed in the install manifest that
# `cmake --install` wrote (one absolute path a line, without DESTDIR), and then the
# directories of korvan's own that are left empty (share/doc/korvan and its folders).
# Usage: [DESTDIR=DIR] scripts/uninstall.sh MANIFEST
set -eu
manifest=${1:?usage: uninstall.sh MANIFEST}
if [ ! -f "$manifest" ]; then
  echo "uninstall: no $manifest: nothing was installed from this build" >&2
  exit 1
fi

while IFS= read -r installed || [ -n "$installed" ]; do
  [ -n "$installed" ] || continue
  path=${DESTDIR:-}$installed
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    echo "-- Removed: $path"
  fi
  dir=$(dirname -- "$path")
  while [[ $dir == */korvan || $dir == */korvan/* ]] && rmdir -- "$dir" 2>/dev/null; do
    dir=$(dirname -- "$dir")
  done
done < "$manifest"
