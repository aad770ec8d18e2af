#!/usr/bin/env bash
# The Debian package, made by CPack from the build (its binary reused) in a scratch
# folder: its control fields, its files (the installed ones, the manual page compressed,
# the Debian changelog) and a lintian run without errors.
# Usage: deb.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
. "$src/tests/install/expected.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(find "$work" -maxdepth 1 -name 'korvan_*.deb')
[ -n "$deb" ] || { echo "FAIL: no korvan_*.deb made"; exit 1; }

version=$(sed -nE 's/^project\(korvan VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")
info=$(dpkg-deb --info "$deb")
for field in "Package: korvan" "Version: $version-1" "Section: science" \
  "Maintainer: korvan developers <dev@korvan.invalid>"; do
  grep -qx " $field" <<<"$info" || fail "control: no '$field'"
done
grep -qE '^ Description: .{10,}$' <<<"$info" || fail "control: no short description"
[ "$(grep -c '^  [^ ]' <<<"$info")" -ge 2 ] || fail "control: no long description"
grep -qF "\"korvan $version\"" "$src/docs/korvan.1" || fail "manual page does not name version $version"
# The packaged program names the same version.
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/korvan" -v | grep -qx "korvan $version" || fail "korvan -v does not print 'korvan $version'"

dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./usr/||' | sort >"$work/contents"
{ expected_files "$src" | sed 's|^share/man/man1/korvan\.1$|&.gz|'
  echo share/doc/korvan/changelog.Debian.gz; } | sort >"$work/expected"
missing=$(comm -23 "$work/expected" "$work/contents")
[ -z "$missing" ] || fail "not in the package:" "${missing//$'\n'/ }"

lintian --fail-on error "$deb" >"$work/lintian" 2>/dev/null || fail "lintian: $(cat "$work/lintian")"
grep '^E:' "$work/lintian" && fail "lintian reports errors"

[ $failures -eq 0 ] && echo "Debian package: ok"
[ $failures -eq 0 ]
