#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh built into DIR:
# "check.sh DIR".
#   - lintian reports no error and no warning (its notes are shown);
#   - the programs and the library carry Debian's hardening (hardening-check);
#   - the source package, unpacked and built at another path, gives the same
#     packages to the byte;
#   - in a Debian chroot made for the check (debootstrap, the host's release),
#     `apt install ./*.deb` of the three packages pulls in what they depend
#     on; tallyrod, started on an Xvfb, shows "tallyrod =0" in its title and
#     tallyrodm its window; `man tallyrod` and `man 3 Abacus` open;
#     `pkg-config --libs tallyrod` answers; and after `apt purge` (and the
#     removal of what the install pulled in) the chroot holds the same files
#     as before the install;
#   - the packages' autopkgtest (debian/tests) passes in another such chroot,
#     fresh from debootstrap (autopkgtest's chroot backend).
# The chroot needs root: the check runs itself through sudo when not root.
# TALLYROD_DEBIAN_MIRROR chooses the archive (default: the one of the host's
# release in apt's sources).
set -euo pipefail

dir=$(cd "${1:?usage: check.sh DIR}" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=TALLYROD_DEBIAN_MIRROR bash "$0" "$dir"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
packages=(tallyrod libtallyrod1 libtallyrod-dev)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

debs=()
for p in "${packages[@]}"; do
  deb=$(find "$dir" -maxdepth 1 -name "${p}_*.deb" | head -1)
  [ -n "$deb" ] || { echo "no package $p in $dir" >&2; exit 1; }
  debs+=("$deb")
done

root=""
testbed=""
scratch=$(mktemp -d)
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  if declare -F stop_xvfb >/dev/null; then stop_xvfb; fi
  for r in "$root" "$testbed"; do
    [ -n "$r" ] || continue
    for m in "$r/tmp/.X11-unix" "$r/dev/shm" "$r/proc"; do
      mountpoint -q "$m" && umount "$m"
    done
    rm -rf --one-file-system "$r"
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# ---- Debian's checkers

# The uploads: the packages with their source, and the debugging symbols;
# lintian reads every file that each .changes lists, where it lists it.  (Its
# overridden tags are not shown: with --show-overrides they would fail it.)
echo "== lintian" >&2
# A snapshot's packages (scripts/package.sh) are UNRELEASED: never uploaded.
unreleased=()
if grep -qx 'Distribution: UNRELEASED' "$dir"/*.changes; then
  unreleased=(--suppress-tags unreleased-changes)
fi
if ! lintian --fail-on error,warning --display-info --pedantic "${unreleased[@]}" "$dir"/*.changes "$dir"/debug/*.changes; then
  fail "lintian reports errors or warnings"
fi

echo "== hardening-check" >&2
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$scratch/files"
done
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  # Control-flow protection (-fcf-protection) is not among Debian's flags.
  hardening-check --nocfprotection "$f" || fail "hardening-check ${f#"$scratch/files"}"
done < <(find "$scratch/files" -type f -print0)

# ---- the same bytes from another path

echo "== the source package built at another path" >&2
other="$scratch/another/build/path"
mkdir -p "$other"
dpkg-source -x "$(find "$dir" -maxdepth 1 -name '*.dsc' | head -1)" "$other/tallyrod" >"$scratch/rebuild.log" 2>&1 ||
  fail "dpkg-source -x: $(cat "$scratch/rebuild.log")"
# Without the test suite: the packages must not depend on it either.
if (cd "$other/tallyrod" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck) \
  >>"$scratch/rebuild.log" 2>&1; then
  for deb in "$dir"/*.deb "$dir"/debug/*.deb; do
    name=$(basename "$deb")
    cmp -s "$deb" "$other/$name" || fail "$name differs when built at another path (see diffoscope)"
  done
else
  tail -n 40 "$scratch/rebuild.log" >&2
  fail "the build at another path"
fi

# ---- a fresh Debian

suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
. "$top/tests/package/archive.sh"
mirror=$(debian_archive)
[ -n "$mirror" ] || { echo "no archive of $suite among apt's sources: set TALLYROD_DEBIAN_MIRROR" >&2; exit 1; }
root=$(mktemp -d "${TMPDIR:-/tmp}/tallyrod-chroot.XXXXXX")
echo "== debootstrap $suite from $mirror into $root" >&2
# A second try after a failed download.
for try in 1 2; do
  debootstrap --variant=minbase --include=man-db "$suite" "$root" "$mirror" \
    >"$scratch/debootstrap.log" 2>&1 && break
  tail -n 20 "$scratch/debootstrap.log" >&2
  echo "debootstrap of $suite from $mirror failed (try $try)" >&2
  [ "$try" = 2 ] && exit 1
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
  mkdir "$root"
done
# The autopkgtest runs in a copy of the chroot as debootstrap left it.
testbed="$root.testbed"
cp -a "$root" "$testbed"
# No service starts inside; the programs reach the host's Xvfb through its socket.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

. "$top/scripts/xvfb.sh"
start_xvfb

in_chroot=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
  DEBIAN_FRONTEND=noninteractive DISPLAY="$DISPLAY")
in_root() { "${in_chroot[@]}" "$@"; }

# Every file of the chroot, less the places that change by themselves
# (apt's and dpkg's records and caches, logs, the temporary directories).
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
    -o -path ./var/tmp -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt \
    -o -path ./var/lib/dpkg \) -prune -o -print | LC_ALL=C sort)
}
installed() {
  in_root dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | LC_ALL=C sort
}

# pkg-config for the check of tallyrod.pc below (only here: the autopkgtest
# of the CMake package must do without it).
in_root sh -c 'apt-get update -qq && apt-get install -y -qq pkgconf' >"$scratch/pkgconf.log" 2>&1 ||
  { cat "$scratch/pkgconf.log" >&2; fail "apt-get install pkgconf"; }

for p in "${packages[@]}"; do
  ! installed | grep -qx "$p" || fail "$p is installed before the install"
done
installed >"$scratch/packages.before"
file_list >"$scratch/files.before"

echo "== apt install ./*.deb" >&2
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
if ! in_root sh -c 'cd /tmp/debs && apt-get update -qq && apt install -y -q ./*.deb' >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "apt install ./*.deb"
fi
installed >"$scratch/packages.after"
pulled=$(LC_ALL=C comm -13 "$scratch/packages.before" "$scratch/packages.after" | grep -vxF -f <(printf '%s\n' "${packages[@]}") || true)
echo "apt pulled in: $(echo $pulled)" >&2
for p in "${packages[@]}"; do
  installed | grep -qx "$p" || fail "$p is not installed"
done
# Every package named in a Depends field (the first of alternatives) is there.
for deb in "${debs[@]}"; do
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/:any//; s/[[:space:]]//g' | grep . |
    while read -r dep; do
      grep -qx "$dep" "$scratch/packages.after" || echo "$(basename "$deb") needs $dep, which is not installed"
    done
done >"$scratch/unmet"
[ ! -s "$scratch/unmet" ] || fail "$(cat "$scratch/unmet")"
in_root apt-get check -q >/dev/null || fail "apt-get check finds broken dependencies"
# The app-defaults files are configuration files: kept over upgrades, removed by a purge.
conffiles=$(in_root dpkg-query -W -f='${Conffiles}\n' tallyrod | awk '{ print $1 }' | grep . | LC_ALL=C sort)
[ "$(echo $conffiles)" = "/etc/X11/app-defaults/Abacus /etc/X11/app-defaults/Abacus-color" ] ||
  fail "the configuration files of tallyrod are: $(echo $conffiles)"

echo "== the installed files at work" >&2
# The programs start inside the chroot, slower than on the host.
. "$top/tools/window.sh"
export AWAIT_SECONDS=30
for program in tallyrod tallyrodm; do
  title="$program"
  [ "$program" = tallyrod ] && title="tallyrod =0"
  "${in_chroot[@]}" "$program" >"$scratch/$program.log" 2>&1 &
  program_pid=$!
  if window=$(await_window "$program_pid" --name "^$title\$"); then
    name=$(xprop -id "$window" WM_NAME)
    [ "$name" = "WM_NAME(STRING) = \"$title\"" ] || fail "$program's title: $name"
    echo "$program: $name" >&2
  else
    fail "$program showed no window \"$title\": $(cat "$scratch/$program.log")"
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
done

for page in "tallyrod:abacus for X" "tallyrodm:abacus for X" "3 Abacus:the abacus widget class of the X Toolkit"; do
  args=${page%%:*} expected=${page#*:}
  # shellcheck disable=SC2086
  text=$(in_root env MANPAGER=cat MANWIDTH=80 man $args 2>&1) || fail "man $args: $text"
  grep -qF -- "$expected" <<<"$(sed 's/.\x08//g' <<<"$text")" || fail "man $args shows no \"$expected\""
done

if libs=$(in_root pkg-config --libs tallyrod 2>&1); then
  echo "pkg-config --libs tallyrod: $libs" >&2
  grep -qw -- -ltallyrod <<<"$libs" || fail "pkg-config --libs tallyrod gives no -ltallyrod: $libs"
else
  fail "pkg-config --libs tallyrod: $libs"
fi

echo "== apt purge" >&2
if ! in_root sh -c "apt purge -y -q ${packages[*]} && apt-get autoremove --purge -y -q" >"$scratch/purge.log" 2>&1; then
  cat "$scratch/purge.log" >&2
  fail "apt purge"
fi
installed >"$scratch/packages.purged"
records=$(cd "$root/var/lib/dpkg/info" && ls | grep -E "^($(IFS='|'; echo "${packages[*]}"))[.:]" || true)
[ -z "$records" ] || fail "dpkg keeps records of the purged packages: $records"
left=$(LC_ALL=C comm -3 "$scratch/packages.before" "$scratch/packages.purged")
[ -z "$left" ] || fail "packages differ from before the install: $left"
file_list >"$scratch/files.after"
left=$(LC_ALL=C comm -13 "$scratch/files.before" "$scratch/files.after")
[ -z "$left" ] || fail "files left behind by the purge:
$left"
gone=$(LC_ALL=C comm -23 "$scratch/files.before" "$scratch/files.after")
[ -z "$gone" ] || fail "files gone with the purge that were there before the install:
$gone"

# ---- autopkgtest

echo "== autopkgtest in a fresh chroot" >&2
mount -t proc proc "$testbed/proc"
mkdir -p "$testbed/dev/shm"
mount -t tmpfs tmpfs "$testbed/dev/shm"
cp /etc/resolv.conf "$testbed/etc/resolv.conf"
status=0
autopkgtest --no-built-binaries --output-dir "$scratch/autopkgtest" \
  "$(find "$dir" -maxdepth 1 -name '*.dsc' | head -1)" "${debs[@]}" -- chroot "$testbed" \
  >"$scratch/autopkgtest.log" 2>&1 || status=$?
cat "$scratch/autopkgtest/summary" >&2 || true
if [ "$status" -ne 0 ]; then
  # The output of each test that did not pass (autopkgtest keeps it as
  # NAME-stdout and NAME-stderr), then the end of autopkgtest's own log.
  while read -r name result _; do
    case "$result" in PASS | SKIP) continue ;; esac
    for stream in stdout stderr; do
      if [ -s "$scratch/autopkgtest/$name-$stream" ]; then
        echo "== autopkgtest $name: its $stream" >&2
        cat "$scratch/autopkgtest/$name-$stream" >&2
      fi
    done
  done <"$scratch/autopkgtest/summary" || true
  echo "== the end of autopkgtest's log" >&2
  tail -n 60 "$scratch/autopkgtest.log" >&2
  fail "autopkgtest (status $status)"
fi

if [ "$failures" -eq 0 ]; then
  echo "package check: ok"
else
  echo "package check: $failures failures" >&2
  exit 1
fi
