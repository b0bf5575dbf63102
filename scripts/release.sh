#!/usr/bin/env bash
# Makes the release tarball out/release/tallyrod-VERSION.tar.xz from a commit
# of this repository, installing what it needs (through sudo when not root).
#   scripts/release.sh [COMMIT]          the tarball of COMMIT
#   scripts/release.sh --check [COMMIT]  and check it
# VERSION is the project version in the commit's CMakeLists.txt.  Without
# COMMIT the release is the commit that the tag vVERSION names (VERSION as
# HEAD has it) or, while there is no such tag, HEAD itself.  A tag vVERSION
# that names another commit than COMMIT is an error: that version is
# released already.
#
# The tarball holds the files of the commit less those that .gitattributes
# marks export-ignore (the Debian packaging, CI's configuration, what works
# on a git clone only), under tallyrod-VERSION/; the same commit always gives
# the same bytes.  --check unpacks it into a fresh directory, runs the test
# suite there as scripts/test.sh does (both builds, the fuzzers), installs
# the normal build into a DESTDIR and compares what landed there with the
# build's install manifest, and checks that neither the build nor the tests
# changed a file of the unpacked source.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: scripts/release.sh [--check] [COMMIT]" >&2
  exit 2
}
check=no
commit=""
for arg in "$@"; do
  case "$arg" in
  --check) check=yes ;;
  -*) usage ;;
  *) [ -z "$commit" ] || usage; commit=$arg ;;
  esac
done

"$top/scripts/deps.sh" release
cd "$top"

version_of() {
  git show "$1:CMakeLists.txt" | sed -n 's/^project(tallyrod VERSION \([0-9][0-9.]*\).*/\1/p'
}
if [ -z "$commit" ]; then
  version=$(version_of HEAD)
  if git rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
    commit="v$version"
  else
    commit=HEAD
    echo "No tag v$version: the tarball is made from HEAD." >&2
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
      echo "(Changes not committed are not in it.)" >&2
    fi
  fi
fi
id=$(git rev-parse --verify -q "$commit^{commit}") || { echo "no commit $commit" >&2; exit 1; }
version=$(version_of "$id")
[ -n "$version" ] || { echo "no project version in $commit's CMakeLists.txt" >&2; exit 1; }
if tagged=$(git rev-parse -q --verify "refs/tags/v$version^{commit}") && [ "$tagged" != "$id" ]; then
  echo "v$version names $(git rev-parse --short "$tagged"), not $commit: raise the version in CMakeLists.txt" >&2
  exit 1
fi

name="tallyrod-$version"
out="$top/out/release"
tarball="$out/$name.tar.xz"
mkdir -p "$out"
# One thread: xz's output then depends on the input alone.
git archive --format=tar --prefix="$name/" "$id" | xz -9 --threads=1 -c >"$tarball.new"
mv "$tarball.new" "$tarball"
echo "$tarball: $commit ($(git rev-parse --short "$id"))" >&2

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

for f in debian .ci .git scripts/package.sh scripts/release.sh tests/package; do
  [ ! -e "$src/$f" ] || fail "the tarball holds $f"
done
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
