#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when some are missing.  Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libx11-dev libxt-dev libxmu-dev libxtst-dev libmotif-dev
  xvfb xdotool x11-utils x11-apps imagemagick
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  twm xfonts-base desktop-file-utils mandoc groff-base xtrace hyperfine gnuplot-nox
)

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
