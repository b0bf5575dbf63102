#!/usr/bin/env bash
# Builds the Debian packages tallyrod, libtallyrod1 and libtallyrod-dev from
# this tree into out/deb/, installing what the build needs (through sudo when
# not root).  "package.sh --check" then checks them (tests/package/check.sh):
# lintian, the hardening of the binaries, and an install, a run and a purge
# with apt in a fresh Debian chroot.
#
# DEB_BUILD_OPTIONS passes on (nocheck skips the test suite in the build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

check=no
case "${1:-}" in
"") ;;
--check) check=yes ;;
*)
  echo "usage: scripts/package.sh [--check]" >&2
  exit 2
  ;;
esac

"$top/scripts/deps.sh" package

out=${TALLYROD_DEB_DIR:-$top/out/deb}
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
work="$out/build"
src="$work/tallyrod-$version"

# The build sees the files of the tree (committed or not, less what git
# ignores), never a build directory or an earlier package build.
rm -rf "$work" "$out/debug"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.*
mkdir -p "$src"
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -xf - -C "$src"

# dpkg-checkbuilddeps names anything of Build-Depends still missing.
(cd "$src" && dpkg-checkbuilddeps)

echo "Building the packages (log: $work/build.log)" >&2
options="${DEB_BUILD_OPTIONS:-}"
case " $options " in
*" parallel="*) ;;
*) options="$options parallel=$(nproc)" ;;
esac
if ! (cd "$src" && DEB_BUILD_OPTIONS="${options# }" dpkg-buildpackage -us -uc >"$work/build.log" 2>&1); then
  tail -n 60 "$work/build.log" >&2
  echo "The package build failed: see $work/build.log" >&2
  exit 1
fi
# The debugging symbols go beside, so that out/deb/*.deb are the packages to install.
mkdir -p "$out/debug"
mv "$work"/*-dbgsym_*.deb "$out/debug/"
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$work"/*.dsc "$work"/*.tar.* "$out"/
rm -rf "$src"
echo "The packages are in $out:" >&2
(cd "$out" && ls -1 ./*.deb) >&2

if [ "$check" = yes ]; then
  exec bash "$top/tests/package/check.sh" "$out"
fi
