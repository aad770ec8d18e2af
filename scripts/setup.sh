#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and that are missing.
# Usage: scripts/setup.sh [extra...]
#   no extra  building and running korvan (make build, run, install, report)
#   test      the test suite (make check, make test)
#   deb       the Debian package (make deb)
#   bench, fuzz, memcheck   make bench, make fuzz, make memcheck
# Nothing missing: nothing is run, with or without root. Something missing: as root it is
# installed with apt-get; as any other user the script names it and stops with status 1.
set -eu

# The compiler (its OpenMP runtime comes with g++), CMake, make and the libraries the
# program is built with; nothing else is needed to build, run or install it.
packages=(cmake g++ make libeigen3-dev libcxxopts-dev nlohmann-json3-dev libboost-math-dev)
deb=(dpkg-dev file)  # cpack's dependency scan of the program (dpkg-shlibdeps, file)
for extra in "$@"; do
  case "$extra" in
    test)
      # The unit tests; the end-to-end scripts' Python (the JSON checked against its
      # schema, the CSV read back, also with pandas); the HTML report in headless chromium, its screenshots
      # read back; the package, the manual page and the completions of the install tests.
      packages+=(libgtest-dev python3 python3-jsonschema python3-pandas chromium python3-pil "${deb[@]}" lintian
        groff man-db bash-completion zsh) ;;
    deb) packages+=("${deb[@]}") ;;
    # The bench times the HTML report of a 2,000-alternative level in chromium too.
    bench) packages+=(hyperfine time python3 chromium) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    # memcheck runs the end-to-end cases, registered beside the unit tests.
    memcheck) packages+=(valgrind libgtest-dev) ;;
    *) echo "setup: unknown extra '$extra'" >&2; exit 1 ;;
  esac
done

missing=()
declare -A seen=()
for p in "${packages[@]}"; do
  [ -z "${seen[$p]:-}" ] || continue
  seen[$p]=1
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them as root (apt-get install ${missing[*]}), then run make again" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
