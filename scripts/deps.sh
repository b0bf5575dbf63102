#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, when some are missing; runs
# apt-get through sudo when not root.
#   scripts/deps.sh build     compile the programs, the library and its example
#   scripts/deps.sh abi       build, and the baseline of the library's ABI
#                             (scripts/abi-baseline.sh)
#   scripts/deps.sh run       build, and run a program without a display
#                             (scripts/run.sh: Xvfb, a screenshot)
#   scripts/deps.sh [test]    run, and the whole test suite with the fuzzers
#   scripts/deps.sh bench     test, and the benchmarks (bench/run.sh)
#   scripts/deps.sh release   test, and the release tarball with its check
#                             (scripts/release.sh)
#   scripts/deps.sh package   release, and the Debian packages with their check
set -euo pipefail

build=(cmake g++ make pkg-config libx11-dev libxt-dev libxmu-dev libmotif-dev libxaw7-dev)
abi=("${build[@]}" abigail-tools)
run=("${build[@]}" xvfb xdotool x11-utils imagemagick twm xfonts-base)
# The titles are checked in locales a fresh machine may lack (locales-all);
# the keys under other keyboard layouts (setxkbmap, xkbcomp); clang's
# sanitizer runtime names the frames of a stack only through llvm-symbolizer
# (llvm); the library's ABI is compared with abigail-tools.
test=("${run[@]}" libxtst-dev libx11-xcb-dev libgtest-dev clang libclang-rt-14-dev llvm valgrind
  desktop-file-utils mandoc groff-base librsvg2-bin libxml2-utils locales-all
  x11-xkb-utils abigail-tools)
bench=("${test[@]}" libbenchmark-dev x11-apps linux-perf xtrace gnuplot-nox)
release=("${test[@]}" git xz-utils)
# The package build runs the test suite under xvfb-run (xauth); the check of
# the packages needs hardening-check (devscripts), debootstrap and autopkgtest.
package=("${release[@]}" build-essential debhelper dpkg-dev fakeroot lintian devscripts debootstrap autopkgtest xauth)

case "${1:-test}" in
  build) packages=("${build[@]}") ;;
  abi) packages=("${abi[@]}") ;;
  run) packages=("${run[@]}") ;;
  test) packages=("${test[@]}") ;;
  bench) packages=("${bench[@]}") ;;
  release) packages=("${release[@]}") ;;
  package) packages=("${package[@]}") ;;
  *) echo "usage: $0 [build|abi|run|test|bench|release|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
