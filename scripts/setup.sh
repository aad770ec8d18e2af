#!/usr/bin/env bash
# Installs the Debian packages that korvan needs and that are missing.
# Usage: scripts/setup.sh [extra...]   extras: bench, fuzz, memcheck
set -eu

packages=(cmake g++ make libeigen3-dev libcxxopts-dev libgtest-dev nlohmann-json3-dev)
# The JSON output checked against its schema, and the CSV read back (end-to-end format tests).
packages+=(python3 python3-jsonschema)
# The HTML report checked in a real browser (headless), its screenshots read back.
packages+=(chromium python3-pil)
# Packaging and the installed files' checks (make deb, the install test).
packages+=(dpkg-dev file lintian groff man-db bash-completion zsh)
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(libbenchmark-dev hyperfine time) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    memcheck) packages+=(valgrind) ;;
    *) echo "setup: unknown extra '$extra'" >&2; exit 1 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
