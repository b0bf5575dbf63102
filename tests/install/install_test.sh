#!/usr/bin/env bash
# Checks of the installed programs, run by ctest: "install_test.sh CHECK".
# "stage" runs `cmake --install` of the build tree into the DESTDIR $STAGE;
# the other checks read what it installed and start the installed programs,
# which find their app-defaults through XFILESEARCHPATH, as a relocated
# installation does.  CMake passes the directories in the environment.
set -euo pipefail

: "${STAGE:?}" "${BUILD_DIR:?}" "${SOURCE_DIR:?}" "${PROGRAMS:?}" "${BINDIR:?}" "${MANDIR:?}"
: "${DATADIR:?}" "${APPDEFAULTDIR:?}" "${ICON_XBM:?}" "${EDITRES_TREE:?}" "${WINDOW_COLOURS:?}"
: "${LIBDIR:?}" "${INCLUDEDIR:?}" "${LIBRARY_VERSION:?}"

suite=install check=${1:?usage: install_test.sh CHECK}
. "$SOURCE_DIR/tests/support/checks.sh"

# ---- the running programs

pid=""
home=""
shell_window=""

cleanup() {
  stop_program
  [ -n "$home" ] && rm -rf "$home"
  if declare -F stop_xvfb >/dev/null; then stop_xvfb; fi
}
trap cleanup EXIT

# Starts an installed program with a name of its own, so that its window is
# told apart from other tests' windows, away from where they put theirs.
# Only the installed app-defaults and the given options reach it, and the
# installed library for programs linked to it.  (Motif gives a hidden window
# the same class, hence the visible one.)
start_program() {
  local program=$1 name
  shift
  name="install-$check-$$"
  [ -n "$home" ] || home=$(mktemp -d)
  env -u XUSERFILESEARCHPATH -u XAPPLRESDIR -u XENVIRONMENT HOME="$home" LD_LIBRARY_PATH="$STAGE$LIBDIR" \
    XFILESEARCHPATH="$STAGE$APPDEFAULTDIR/%N%C:$STAGE$APPDEFAULTDIR/%N" \
    "$STAGE$BINDIR/$program" -name "$name" -geometry +820+700 "$@" &
  pid=$!
  shell_window=$(await_window "$pid" --classname "^$name\$") && return 0
  fail "$program $* showed no window"
  return 1
}

stop_program() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}

# The window of the widget "abacus", from the program's editres answer.
abacus_window() {
  "$EDITRES_TREE" "$shell_window" | awk '$1 == "abacus" && $2 == "Abacus" { print $3; exit }'
}

shows() { grep -qi "^$2 " <<<"$1"; }

# The colours the window shows, once the colour $2 is among them (the
# abacus is painted at its first exposure), or when the wait is over.
colours=""
colours_now_show() {
  colours=$("$WINDOW_COLOURS" "$1" 2>/dev/null) || colours=""
  shows "$colours" "$2"
}
colours_once_shown() {
  await "$pid" colours_now_show "$1" "$2" || true
  printf '%s\n' "$colours"
}

# A value from the installed Abacus-color file, by its specifier.
colour_file_value() {
  local specifier=$1
  sed -n "s/^${specifier//\*/\\*}:[[:space:]]*\(#[0-9a-fA-F]\{6\}\)[[:space:]]*$/\1/p" \
    "$STAGE$APPDEFAULTDIR/Abacus-color" | tail -1
}

# ---- the checks

case "$check" in
stage)
  rm -rf "$STAGE"
  if ! DESTDIR="$STAGE" cmake --install "$BUILD_DIR" >"$BUILD_DIR/install-test.log" 2>&1; then
    cat "$BUILD_DIR/install-test.log" >&2
    fail "cmake --install into DESTDIR $STAGE"
  fi
  finish
  ;;

files)
  for program in $PROGRAMS; do
    [ -x "$STAGE$BINDIR/$program" ] || fail "not installed: $BINDIR/$program"
    need_file "$STAGE$MANDIR/man1/$program.1"
    need_file "$STAGE$DATADIR/applications/$program.desktop"
  done
  need_file "$STAGE$APPDEFAULTDIR/Abacus"
  need_file "$STAGE$APPDEFAULTDIR/Abacus-color"
  need_file "$STAGE$DATADIR/icons/hicolor/scalable/apps/tallyrod.svg"
  # The widget's library: the file, the link of its SONAME and the link to
  # link with; its headers, pkg-config and CMake files and manual page.
  need_file "$STAGE$LIBDIR/libtallyrod.so.$LIBRARY_VERSION"
  for link in libtallyrod.so.${LIBRARY_VERSION%%.*} libtallyrod.so; do
    [ -L "$STAGE$LIBDIR/$link" ] || fail "not installed as a link: $LIBDIR/$link"
    target=$(readlink -f "$STAGE$LIBDIR/$link" || true)
    [ "$target" = "$(readlink -f "$STAGE$LIBDIR/libtallyrod.so.$LIBRARY_VERSION")" ] ||
      fail "$LIBDIR/$link leads to ${target#"$STAGE"}, not to libtallyrod.so.$LIBRARY_VERSION"
  done
  need_file "$STAGE$INCLUDEDIR/tallyrod/Abacus.h"
  need_file "$STAGE$INCLUDEDIR/tallyrod/AbacusP.h"
  [ ! -e "$STAGE$INCLUDEDIR/tallyrod/AbacusInt.h" ] || fail "the widget's internal header is installed"
  need_file "$STAGE$LIBDIR/pkgconfig/tallyrod.pc"
  for file in tallyrodConfig.cmake tallyrodConfigVersion.cmake tallyrodTargets.cmake; do
    need_file "$STAGE$LIBDIR/cmake/tallyrod/$file"
  done
  need_file "$STAGE$MANDIR/man3/Abacus.3"
  finish
  ;;

manpages)
  # The pages lint clean (a page that only sources another is read from the
  # manual's top directory, as man does), and the programs' page names every
  # option of the option table and every resource of the widget.
  cd "$STAGE$MANDIR"
  pages=0
  for page in man1/*.1 man3/*.3; do
    pages=$((pages + 1))
    out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$out" ] || fail "groff -man -ww on $page: $out"
    out=$(mandoc -T lint "$page" 2>&1) || fail "mandoc -T lint on $page: $out"
    [ -z "$out" ] || fail "mandoc -T lint on $page: $out"
  done
  [ "$pages" -ge 2 ] || fail "no manual pages in $MANDIR/man1 and man3"
  text=$(mandoc -T utf8 man1/tallyrod.1 | sed 's/.\x08//g')
  options=$(grep -o '{OptionText("-[a-z]*")' "$SOURCE_DIR/common/Startup.cpp" | sed 's/{OptionText("\(.*\)")/\1/')
  resources=$(sed -n 's/^ *{XtN\([A-Za-z]*\), XtC.*/\1/p' "$SOURCE_DIR/widget/Abacus.cpp")
  [ "$(wc -w <<<"$options")" -ge 18 ] || fail "the option table was not read"
  [ "$(wc -w <<<"$resources")" -ge 16 ] || fail "the resource list was not read"
  for option in $options; do
    grep -q -- "$option\b" <<<"$text" || fail "the manual page has no option $option"
  done
  for resource in $resources; do
    grep -qw -- "$resource" <<<"$text" || fail "the manual page has no resource $resource"
  done
  # The widget's page for programmers names every resource too, as the
  # header does (XtNbars).
  text=$(mandoc -T utf8 man3/Abacus.3 | sed 's/.\x08//g')
  for resource in $resources; do
    grep -qwE -- "(XtN)?$resource" <<<"$text" || fail "Abacus(3) has no resource $resource"
  done
  finish
  ;;

desktop)
  for program in $PROGRAMS; do
    entry="$STAGE$DATADIR/applications/$program.desktop"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $program.desktop: $out"
    [ -z "$out" ] || fail "desktop-file-validate $program.desktop: $out"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$STAGE$BINDIR/$exec_name" ] || fail "$program.desktop starts $exec_name, which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$STAGE$DATADIR/icons/hicolor/scalable/apps/$icon.svg" ] ||
      fail "$program.desktop names the icon $icon, which is not installed"
  done
  finish
  ;;

icon)
  # The installed SVG is the programs' icon picture, pixel for pixel at its
  # own size, and square for square at twice the size.
  svg="$STAGE$DATADIR/icons/hicolor/scalable/apps/tallyrod.svg"
  out=$(xmllint --noout "$svg" 2>&1) || fail "xmllint: $out"
  work=$(mktemp -d)
  for scale in 1 2; do
    size=$((64 * scale))
    if ! out=$(rsvg-convert -w $size -h $size -b white -f png -o "$work/icon.png" "$svg" 2>&1); then
      fail "rsvg-convert at ${size}x$size: $out"
      continue
    fi
    got=$(identify -format '%wx%h' "$work/icon.png" 2>&1) || true
    [ "$got" = "${size}x$size" ] || fail "the icon drawn at ${size}x$size is $got"
    convert "$ICON_XBM" -sample "${size}x$size" "$work/picture.png"
    differ=$(compare -metric AE "$work/icon.png" "$work/picture.png" null: 2>&1) || true
    [ "$differ" = "0" ] || fail "the icon drawn at ${size}x$size differs from the icon picture in $differ pixels"
  done
  rm -rf "$work"
  finish
  ;;

appdefaults_plain)
  # Without a customization the abacus shows the widget's own colours only.
  need_display
  for program in $PROGRAMS; do
    start_program "$program" || continue
    window=$(abacus_window) || true
    if [ -z "$window" ]; then
      fail "$program: no abacus widget in the editres tree"
    else
      colours=$(colours_once_shown "$window" '#000000')
      shows "$colours" '#000000' || fail "$program: no black (XtDefaultForeground) in the abacus: $colours"
      shows "$colours" '#ffffff' || fail "$program: no white (XtDefaultBackground) in the abacus: $colours"
      others=$(grep -viE '^#(000000|ffffff) ' <<<"$colours" || true)
      [ -z "$others" ] || fail "$program: colours other than the defaults: $others"
    fi
    stop_program
  done
  finish
  ;;

appdefaults_color)
  # With the customization "-color" the toolkit reads Abacus-color, and its
  # colours are what the abacus shows.
  need_display
  background=$(colour_file_value '*Background')
  frame=$(colour_file_value '*Abacus.foreground')
  bead=$(colour_file_value '*Abacus.beadColor')
  border=$(colour_file_value '*Abacus.beadBorder')
  [ -n "$background" ] && [ -n "$frame" ] && [ -n "$bead" ] && [ -n "$border" ] ||
    fail "Abacus-color does not set the four colours as #rrggbb"
  for program in $PROGRAMS; do
    start_program "$program" -xrm '*customization: -color' || continue
    window=$(abacus_window) || true
    if [ -z "$window" ]; then
      fail "$program: no abacus widget in the editres tree"
    else
      colours=$(colours_once_shown "$window" "$bead")
      for colour in "$background" "$frame" "$bead" "$border"; do
        shows "$colours" "$colour" || fail "$program -color: $colour of Abacus-color is not shown: $colours"
      done
      ! shows "$colours" '#000000' || fail "$program -color: the default black is still shown"
    fi
    stop_program
  done
  finish
  ;;

options_over_color)
  # The command line still wins over Abacus-color.
  need_display
  bead=$(colour_file_value '*Abacus.beadColor')
  background=$(colour_file_value '*Background')
  frame=$(colour_file_value '*Abacus.foreground')
  start_program tallyrod -xrm '*customization: -color' -bead '#ff0000' -bg '#ffff00' || finish
  window=$(abacus_window) || true
  [ -n "$window" ] || { fail "no abacus widget in the editres tree"; finish; }
  colours=$(colours_once_shown "$window" '#ff0000')
  shows "$colours" '#ff0000' || fail "-bead is not shown over Abacus-color: $colours"
  shows "$colours" '#ffff00' || fail "-bg is not shown over Abacus-color: $colours"
  shows "$colours" "$frame" || fail "the frame colour of Abacus-color is not shown: $colours"
  ! shows "$colours" "$bead" || fail "the bead colour of Abacus-color is shown despite -bead"
  ! shows "$colours" "$background" || fail "the background of Abacus-color is shown despite -bg"
  finish
  ;;

editres)
  # An editres query of the running program lists the abacus.
  need_display
  for program in $PROGRAMS; do
    start_program "$program" || continue
    tree=$("$EDITRES_TREE" "$shell_window" 2>&1) || fail "$program: editres query: $tree"
    head -1 <<<"$tree" | grep -q "^install-editres-$$ Abacus " ||
      fail "$program: the tree does not start with the shell of class Abacus: $tree"
    grep -Eq '^ +abacus Abacus 0x[0-9a-f]+$' <<<"$tree" ||
      fail "$program: no widget abacus of class Abacus in the tree: $tree"
    stop_program
  done
  finish
  ;;

*)
  echo "install_test.sh: no check $check" >&2
  exit 2
  ;;
esac
