#!/usr/bin/env bash
# Makes the tarball of a commit of this repository into out/release/,
# installing what it needs (through sudo when not root).
#   scripts/release.sh [COMMIT]            the tarball of COMMIT
#   scripts/release.sh --check [COMMIT]    and check it
#   scripts/release.sh --version [COMMIT]  only say the version it is named by
# Without COMMIT: the commit that the tag vVERSION names (VERSION the project
# version in HEAD's CMakeLists.txt) or, while there is no such tag, HEAD.
#
# A version names one tarball: tallyrod-VERSION.tar.xz is made only from
# the release of VERSION, the commit that the tag vVERSION names, whose
# dated NEWS entry, debian/changelog and project version agree (README,
# "Releases").  Any other commit's tarball is named as a snapshot:
#   tallyrod-VERSION+gitN.HASH  a commit after the release of VERSION, N
#                               commits after its tag;
#   tallyrod-VERSION~gitN.HASH  a commit on the way to VERSION, not yet
#                               released, N commits after the last release
#                               (or all its commits, before the first);
# HASH is the commit's abbreviated id.  Those sort before and after VERSION
# as Debian's versions do.
#
# The tarball holds the files of the commit less those that .gitattributes
# marks export-ignore (the Debian packaging, CI's configuration, what works
# on a git clone only), under tallyrod-NAME/, files of mode 644 and 755;
# the same commit always gives the same bytes.  --check unpacks it into a
# fresh directory, runs the test suite there as scripts/test.sh does (both
# builds, the fuzzers), installs the normal build into a DESTDIR and
# compares what landed there with the build's install manifest, and checks
# that neither the build nor the tests changed a file of the unpacked source.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: scripts/release.sh [--check | --version] [COMMIT]" >&2
  exit 2
}
check=no
only_version=no
commit=""
for arg in "$@"; do
  case "$arg" in
  --check) check=yes ;;
  --version) only_version=yes ;;
  -*) usage ;;
  *) [ -z "$commit" ] || usage; commit=$arg ;;
  esac
done
[ "$check" = no ] || [ "$only_version" = no ] || usage

cd "$top"
# Says things about the commit, on standard error.
note() { echo "$*" >&2; }

version_of() {
  git show "$1:CMakeLists.txt" | sed -n 's/^project(tallyrod VERSION \([0-9][0-9.]*\).*/\1/p'
}
# What keeps commit $1 from being the release of version $2, one reason a
# line; nothing when it is one.
not_a_release() {
  local id=$1 version=$2 entry changelog upstream distribution
  # NEWS: the first entry's heading, "VERSION (YYYY-MM-DD)" once released.
  entry=$(git show "$id:NEWS" | grep -m 1 -E '^[0-9]+(\.[0-9]+)+( |$)' || true)
  if ! grep -qxE "${version//./\\.} \([0-9]{4}-[0-9]{2}-[0-9]{2}\)" <<<"$entry"; then
    echo "NEWS begins with \"$entry\", not \"$version (YYYY-MM-DD)\", the entry of $version dated"
  elif ! date -d "$(sed 's/.*(\(.*\))/\1/' <<<"$entry")" +%F >/dev/null 2>&1; then
    echo "NEWS dates $version with no date: \"$entry\""
  fi
  # debian/changelog: the first entry is of this upstream version, released.
  changelog=$(git show "$id:debian/changelog" 2>/dev/null | head -n 1)
  upstream=$(sed -n 's/^tallyrod (\([0-9]*:\)\{0,1\}\(.*\)-[^-]*) .*/\2/p' <<<"$changelog")
  distribution=$(sed -n 's/^[^)]*) \([^;]*\);.*/\1/p' <<<"$changelog")
  [ "$upstream" = "$version" ] ||
    echo "debian/changelog begins with \"$changelog\", not an entry of $version"
  [ "$distribution" != UNRELEASED ] || echo "debian/changelog's entry of $version is UNRELEASED"
}

if [ -z "$commit" ]; then
  version=$(version_of HEAD)
  if git rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
    commit="v$version"
  else
    commit=HEAD
    if [ "$only_version" = no ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
      note "(Changes not committed are not in the tarball.)"
    fi
  fi
fi
id=$(git rev-parse --verify -q "$commit^{commit}") || { note "no commit $commit"; exit 1; }
version=$(version_of "$id")
[ -n "$version" ] || { note "no project version in $commit's CMakeLists.txt"; exit 1; }
hash=$(git rev-parse --short=7 "$id")
tag="v$version"
# The name of a snapshot on the way to the version: the commits since the
# last release tagged before it, or all of them.
on_the_way() {
  local since
  since=$(git describe --tags --abbrev=0 --match 'v[0-9]*' "$id" 2>/dev/null || true)
  echo "$version~git$(git rev-list --count "${since:+$since..}$id").$hash"
}

if tagged=$(git rev-parse -q --verify "refs/tags/$tag^{commit}"); then
  if [ "$tagged" = "$id" ]; then
    problems=$(not_a_release "$id" "$version")
    if [ -n "$problems" ]; then
      note "$tag names $commit ($hash), which is not a release of $version:"
      note "$problems"
      exit 1
    fi
    name=$version
    why="the release of $version"
  elif git merge-base --is-ancestor "$id" "$tagged"; then
    name=$(on_the_way)
    why="a commit before the release of $version ($tag)"
  else
    name="$version+git$(git rev-list --count "$tagged..$id").$hash"
    why="a snapshot after the release of $version ($tag, $(git rev-parse --short=7 "$tagged"))"
  fi
else
  name=$(on_the_way)
  problems=$(not_a_release "$id" "$version")
  if [ -z "$problems" ]; then
    why="the release of $version once tagged ($tag does not exist yet: git tag -a $tag -m \"tallyrod $version\" $hash)"
  else
    why="a snapshot on the way to $version, not released: $(tr '\n' ';' <<<"$problems" | sed 's/;$//; s/;/; /g')"
  fi
fi
if [ "$only_version" = yes ]; then
  echo "$name"
  exit 0
fi

"$top/scripts/deps.sh" release
name="tallyrod-$name"
out="$top/out/release"
tarball="$out/$name.tar.xz"
mkdir -p "$out"
# Files 644 and 755, as a distribution's archive has them (git's own
# default umask leaves them writable by the group); one thread: xz's output
# then depends on the input alone.
git -c tar.umask=022 archive --format=tar --prefix="$name/" "$id" | xz -9 --threads=1 -c >"$tarball.new"
mv "$tarball.new" "$tarball"
note "$tarball: $commit ($hash), $why"

[ "$check" = yes ] || exit 0

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallyrod-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tar -xf "$tarball" -C "$scratch"
src="$scratch/$name"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for f in debian .ci .git scripts/package.sh scripts/release.sh tests/package RELEASING.md; do
  [ ! -e "$src/$f" ] || fail "the tarball holds $f"
done
odd=$(tar -tvJf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/')
[ -z "$odd" ] || fail "files in the tarball of other modes than 644 and 755:
$odd"
# The source's files with their checksums, less the build directories of the suite.
source_files() {
  (cd "$src" && find . \( -path ./build-test-normal -o -path ./build-test-sanitize -o -path ./build-fuzz \) -prune \
    -o ! -type d -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
source_files >"$scratch/source.before"

echo "== the test suite, from $name" >&2
"$src/scripts/test.sh" || fail "the test suite from the tarball"

echo "== cmake --install into a DESTDIR" >&2
build="$src/build-test-normal"
stage="$scratch/stage"
if DESTDIR="$stage" cmake --install "$build" >"$scratch/install.log" 2>&1; then
  installed=$(cd "$stage" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
  manifest=$(LC_ALL=C sort "$build/install_manifest.txt")
  [ -n "$installed" ] || fail "nothing installed"
  [ "$installed" = "$manifest" ] || fail "the DESTDIR differs from the install manifest:
$(diff <(echo "$manifest") <(echo "$installed"))"
  echo "$(wc -l <<<"$installed") files installed" >&2
else
  cat "$scratch/install.log" >&2
  fail "cmake --install"
fi

source_files >"$scratch/source.after"
diff "$scratch/source.before" "$scratch/source.after" >&2 || fail "the build or the tests changed the source"

if [ "$failures" -eq 0 ]; then
  echo "release check of $name: ok"
else
  echo "release check of $name: $failures failures" >&2
  exit 1
fi
