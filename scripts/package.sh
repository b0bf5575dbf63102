#!/usr/bin/env bash
# Builds the Debian source package of the release (scripts/release.sh: the
# tarball of the commit that the tag vVERSION names, or of HEAD) with the
# tree's debian/, and from it the packages tallyrod, libtallyrod1 and
# libtallyrod-dev, into out/deb/; installs what the build needs (through
# sudo when not root).  "package.sh --check" then checks them
# (tests/package/check.sh): lintian, the hardening of the binaries, a second
# build at another path that must give the same bytes, an install, a run and
# a purge with apt in a fresh Debian chroot, and the packages' autopkgtest
# there.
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
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

out=${TALLYROD_DEB_DIR:-$top/out/deb}
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${version%-*}
work="$out/build"

# The source package is the tarball of the release, or of a snapshot
# (scripts/release.sh names it), as its orig tarball, and the tree's debian/
# (committed or not, less what git ignores).
named=$("$top/scripts/release.sh" --version)
case "$named" in
"$upstream" | "$upstream~git"* | "$upstream+git"*) ;;
*)
  echo "debian/changelog is for $upstream, which is not the project version in CMakeLists.txt ($named)" >&2
  exit 1
  ;;
esac
"$top/scripts/release.sh"
tarball="$top/out/release/tallyrod-$named.tar.xz"
src="$work/tallyrod-$named"
rm -rf "$work" "$out/debug"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.*
mkdir -p "$work"
cp "$tarball" "$work/tallyrod_$named.orig.tar.xz"
tar -xf "$work/tallyrod_$named.orig.tar.xz" -C "$work"
(cd "$top" && git ls-files -z --cached --others --exclude-standard debian |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -xf - -C "$src"
# A snapshot's packages are of its version, UNRELEASED: the changelog's
# first entry renamed while it is UNRELEASED itself (the version on its
# way), or a new entry above a released one.
if [ "$named" != "$upstream" ]; then
  changelog="$src/debian/changelog"
  commit=${named##*.}
  date=$(TZ=UTC date -R -d "@$(git -C "$top" log -1 --format=%ct "$commit")")
  trailer=$(grep -m 1 '^ -- ' "$changelog" | sed 's/^\( -- .*>\)  .*/\1/')
  if [ "$(dpkg-parsechangelog -l "$changelog" -S Distribution)" = UNRELEASED ]; then
    sed -i -e "1s/(${version//./\\.})/($named-${version##*-})/" \
      -e "0,/^ -- .*/s//$trailer  $date/" "$changelog"
    version="$named-${version##*-}"
  else
    version="$named-1"
    { printf 'tallyrod (%s) UNRELEASED; urgency=medium\n\n  * Snapshot of commit %s, after %s.\n\n%s  %s\n\n' \
      "$version" "$commit" "$upstream" "$trailer" "$date"; cat "$changelog"; } >"$changelog.new"
    mv "$changelog.new" "$changelog"
  fi
  # On the way to a release the symbols come with the snapshot's version,
  # not the release's, which is greater than the package's own.
  case "$named" in
  *~git*) sed -i "s/ ${upstream//./\\.}\$/ $named/" "$src/debian/libtallyrod1.symbols" ;;
  esac
  echo "A snapshot: the packages are of version $version" >&2
fi

# What Build-Depends names and is missing is installed, for the profiles of
# this build (nocheck in DEB_BUILD_OPTIONS or DEB_BUILD_PROFILES).
profiles=${DEB_BUILD_PROFILES:-}
case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*) profiles="$profiles nocheck" ;;
esac
read -ra profile_list <<<"$profiles"
profiles=$(IFS=,; echo "${profile_list[*]}")
if ! (cd "$src" && dpkg-checkbuilddeps ${profiles:+-P"$profiles"} 2>/dev/null); then
  echo "Installing the build dependencies" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ${profiles:+-P "$profiles"} "$src" >&2
  (cd "$src" && dpkg-checkbuilddeps ${profiles:+-P"$profiles"})
fi

echo "Building the packages (log: $work/build.log)" >&2
options="${DEB_BUILD_OPTIONS:-}"
case " $options " in
*" parallel="*) ;;
*) options="$options parallel=$(nproc)" ;;
esac
if ! (cd "$src" && DEB_BUILD_OPTIONS="${options# }" dpkg-buildpackage -us -uc ${profiles:+-P"$profiles"} >"$work/build.log" 2>&1); then
  tail -n 60 "$work/build.log" >&2
  echo "The package build failed: see $work/build.log" >&2
  exit 1
fi
# The debugging symbols go beside, so that out/deb/*.deb are the packages to
# install; each directory has a .changes of its own that lists its files.
changes="tallyrod_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
grep -v -- '-dbgsym_' "$src/debian/files" >"$work/files.packages"
grep -- '-dbgsym_' "$src/debian/files" >"$work/files.debug"
mkdir -p "$out/debug"
(cd "$src" && dpkg-genchanges -f"$work/files.packages" -O"$out/$changes" &&
  dpkg-genchanges -b -f"$work/files.debug" -u"$work" -O"$out/debug/$changes") >>"$work/build.log" 2>&1
mv "$work"/*-dbgsym_*.deb "$out/debug/"
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.dsc "$work"/*.tar.* "$out"/
rm -rf "$src" "${work:?}/$changes" "$work"/files.*
echo "The packages are in $out:" >&2
(cd "$out" && ls -1 ./*.deb) >&2

if [ "$check" = yes ]; then
  exec bash "$top/tests/package/check.sh" "$out"
fi
