# Sourced by the package check: the Debian archive its chroots come from.
# debian_archive prints the archive's URI for the host's release (the one
# the host's apt takes it from, or TALLYROD_DEBIAN_MIRROR).
debian_archive() {
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "${TALLYROD_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(RELEASE) $(TARGET_OF) $(REPO_URI)' |
    awk -v suite="$suite" '$1 == suite && $2 == "deb" { print $3; exit }')}"
}
# archive_reachable URI: true when the release file of the host's release
# can be read there, as debootstrap reads it (wget, which it depends on).
archive_reachable() {
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  case "$1" in
  file:/*) [ -r "${1#file:}/dists/$suite/Release" ] ;;
  *) command -v wget >/dev/null && wget -q -O /dev/null --timeout=20 --tries=2 "${1%/}/dists/$suite/Release" ;;
  esac
}
