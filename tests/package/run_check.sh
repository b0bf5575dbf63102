#!/usr/bin/env bash
# The check of the Debian packages as a test: skipped (status 77) unless
# dpkg-buildpackage, lintian and debhelper are present, the chroot can be
# made (root, or sudo without a password) and the Debian archive reached.  The packages are built without
# running the suite in them: the suite is what is running this.
top=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-buildpackage lintian dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps.sh package installs the packaging tools)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "skipped: the chroot needs root or sudo without a password"
  exit 77
fi
# The chroots come from the Debian archive.
. "$top/tests/package/archive.sh"
archive=$(debian_archive)
if [ -z "$archive" ] || ! archive_reachable "$archive"; then
  echo "skipped: the Debian archive ${archive:-of this release} cannot be reached"
  exit 77
fi
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" exec bash "$top/scripts/package.sh" --check
