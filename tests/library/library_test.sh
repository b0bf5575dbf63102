#!/usr/bin/env bash
# Checks of libtallyrod as installed, run by ctest: "library_test.sh CHECK".
# The library, its headers and its pkg-config and CMake files are those that
# tests/install staged in the DESTDIR $STAGE; programs are built against
# them out of the tree, into $WORK, and run with the staged library.
#   build      the example and the consumers, found through pkg-config alone
#   headers    the installed headers compile as C89 and as C++98, the
#              strictest dialects the toolkit's own headers accept
#   symbols    the library's SONAME, exported names and libraries
#   abi        the library and its headers as the baseline of this
#              architecture has them (abi/, tests/library/abi.sh); skipped
#              where there is no baseline, no libabigail or no debugging
#              information
#   abi_sees   that comparison fails on libraries built from the tree with a
#              field added in the middle of a record, a field's type
#              changed, a name exported more, and passes on one built alike
#              from the tree as it is
#   package    a program built through find_package(tallyrod)
#   consumer   resources, the first report, a click and q in a C program
#   subclass   a class built on AbacusP.h draws what an Abacus draws
#   example    a click changes the example's sum; c and q with the focus on
#              its window and the pointer off it
#   manual     the example program of Abacus(3): a click, and q with the focus
set -euo pipefail

: "${STAGE:?}" "${WORK:?}" "${SOURCE_DIR:?}" "${PREFIX:?}" "${LIBDIR:?}" "${LIBRARY_VERSION:?}"
: "${SANITIZED:?}" "${WINDOW_COLOURS:?}" "${INCLUDEDIR:?}"
CONSUMER_CFLAGS=${CONSUMER_CFLAGS:-}

suite=library check=${1:?usage: library_test.sh CHECK}
. "$SOURCE_DIR/tests/support/checks.sh"

library="$STAGE$LIBDIR/libtallyrod.so.${LIBRARY_VERSION%%.*}"
# pkg-config sees the staged files only through the sysroot, as a build for
# a system image does; the system's own modules (xt) stay where they are.
export PKG_CONFIG_SYSROOT_DIR="$STAGE"
export PKG_CONFIG_PATH="$STAGE$LIBDIR/pkgconfig"
# The staged library, not one installed on the system.
export LD_LIBRARY_PATH="$STAGE$LIBDIR"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if declare -F stop_xvfb >/dev/null; then stop_xvfb; fi
}
trap cleanup EXIT

# Compiles one C program against the installed library.
build_against_stage() {
  local output=$1 source=$2
  shift 2
  local flags
  # shellcheck disable=SC2046 # the flags are words
  if ! flags=$(pkg-config --cflags --libs tallyrod "$@" 2>&1); then
    fail "pkg-config --cflags --libs tallyrod $*: $flags"
    return 1
  fi
  # shellcheck disable=SC2086
  out=$(cc -std=c99 $CONSUMER_CFLAGS -o "$WORK/$output" "$source" $flags 2>&1) ||
    fail "building $output: $out"
}

# ---- programs on the display

# Starts a program built in $WORK with a name of its own; its standard output
# and error go to $WORK/NAME.out and .err.  Sets $name, $pid and $window.
start() {
  local program=$1
  shift
  name="library-$check-$program-$$-${#pids[@]}"
  "$WORK/$program" -name "$name" -geometry +600+40 "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  pid=$!
  pids+=("$pid")
  window=$(await_window "$pid" --classname "^$name\$") || { fail "$program showed no window"; return 1; }
}

# Waits until the program's standard output has a line equal to $1.
wait_for_line() {
  await "$pid" grep -qxF -- "$1" "$WORK/$name.out" && return 0
  fail "$name never wrote \"$1\"; it wrote: $(tr '\n' '|' <"$WORK/$name.out")"
  return 1
}

# Types q with the pointer over the window (with "focused": with the
# keyboard focus on the window and the pointer on the root window, as a
# window manager that gives the focus on a click leaves them), and expects
# the program to end with status 0 and nothing on standard error.
quit_with_q() {
  local status=0
  if [ "${1:-}" = focused ]; then
    xdotool mousemove 0 0 windowfocus --sync "$window" key q
  else
    xdotool mousemove --window "$window" 20 20 key q
  fi
  await_end "$pid" || true
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$name ended with status $status after q"
  [ ! -s "$WORK/$name.err" ] || fail "$name wrote on standard error: $(cat "$WORK/$name.err")"
}

# A picture of the window's pixels, as a PPM file.
snapshot() {
  import -window "$1" "$2" 2>/dev/null || fail "no picture of window $1"
}

# The check abi_sees: libraries built from the tree's widget sources, each
# variant with one change a subclass or a host would see; the one without a
# change passes the comparison with the baseline, each other fails it.
abi_sees() {
  local baseline=$1 dir variant pids=() flags
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tallyrod-abi-sees.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$dir'; cleanup" EXIT
  flags=$(pkg-config --cflags --libs xt x11)
  # The widget's sources as its build names them (widget/Sources.cmake).
  local sources
  sources=$(sed -n 's/^set(TALLYROD_WIDGET_SOURCES \(.*\))$/\1/p' "$SOURCE_DIR/widget/Sources.cmake")
  [ -n "$sources" ] || { fail "no sources named in widget/Sources.cmake"; finish; }
  for variant in unchanged middle type symbol; do
    mkdir -p "$dir/$variant"
    cp -r "$SOURCE_DIR/include" "$SOURCE_DIR/widget" "$dir/$variant/"
    local header="$dir/$variant/include/tallyrod/AbacusP.h" before
    before=$(cat "$header" "$dir/$variant/widget/tallyrod.map")
    case "$variant" in
    middle) sed -i 's|^\(    int bars; .*\)$|    int added;\n\1|' "$header" ;;
    type) sed -i 's|^    short height; |    int height; |' "$header" ;;
    symbol)
      sed -i 's|^\(    abacusClassRec;\)$|\1\n    abacusAdded;|' "$dir/$variant/widget/tallyrod.map"
      echo 'extern "C" { int abacusAdded = 1; }' >>"$dir/$variant/widget/Abacus.cpp"
      ;;
    esac
    if [ "$variant" != unchanged ] && [ "$(cat "$header" "$dir/$variant/widget/tallyrod.map")" = "$before" ]; then
      fail "the $variant change no longer applies to AbacusP.h or tallyrod.map"
      finish
    fi
    # As the library is built: optimized, with debugging information.
    # shellcheck disable=SC2086 # the flags are words
    (cd "$dir/$variant/widget" && c++ -std=c++20 -O2 -g -fPIC -shared -fno-semantic-interposition -D_CONST_X_STRING \
      -I../include -I. $sources -o ../libtallyrod.so.1 \
      -Wl,-soname,"libtallyrod.so.${LIBRARY_VERSION%%.*}" -Wl,--version-script=tallyrod.map -Wl,--no-undefined \
      -Wl,--as-needed $flags) >"$dir/$variant.log" 2>&1 &
    pids+=($!)
  done
  for variant in unchanged middle type symbol; do
    wait "${pids[0]}" || { fail "building the $variant library: $(cat "$dir/$variant.log")"; finish; }
    pids=("${pids[@]:1}")
  done
  for variant in unchanged middle type symbol; do
    local status=0
    bash "$SOURCE_DIR/tests/library/abi.sh" compare "$baseline" "$dir/$variant/libtallyrod.so.1" \
      "$dir/$variant/include/tallyrod" >"$dir/$variant.diff" 2>&1 || status=$?
    case "$variant:$status" in
    unchanged:0 | middle:1 | type:1 | symbol:1) ;;
    unchanged:*) fail "the library built from the tree as it is differs from the baseline: $(cat "$dir/$variant.diff")" ;;
    *:0) fail "the comparison does not see the $variant change" ;;
    *) fail "the comparison of the $variant library failed (status $status): $(cat "$dir/$variant.diff")" ;;
    esac
  done
  finish
}

case "$check" in
build)
  rm -rf "$WORK"
  mkdir -p "$WORK"
  # The module names the staged directories; the prefix is the configured one.
  prefix=$(sed -n 's/^prefix=//p' "$PKG_CONFIG_PATH/tallyrod.pc")
  [ "$prefix" = "$PREFIX" ] || fail "tallyrod.pc has the prefix $prefix, not $PREFIX"
  cflags=$(pkg-config --cflags tallyrod)
  grep -qF -- "-I$STAGE" <<<"$cflags" || fail "pkg-config --cflags tallyrod names no staged directory: $cflags"
  libs=$(pkg-config --libs tallyrod)
  grep -qF -- "-L$STAGE$LIBDIR" <<<"$libs" && grep -qw -- "-ltallyrod" <<<"$libs" && grep -qw -- "-lXt" <<<"$libs" ||
    fail "pkg-config --libs tallyrod: $libs"
  build_against_stage consumer "$SOURCE_DIR/tests/library/consumer.c"
  build_against_stage subclass "$SOURCE_DIR/tests/library/subclass.c"
  build_against_stage abacus-sum "$SOURCE_DIR/examples/sum.c" xaw7
  # The headers compile in C++ too, and the class pointer keeps C linkage.
  printf '%s\n' '#include <tallyrod/AbacusP.h>' \
    'int main() { return abacusWidgetClass == reinterpret_cast<WidgetClass>(&abacusClassRec) ? 0 : 1; }' \
    >"$WORK/header.cpp"
  # shellcheck disable=SC2046
  out=$(c++ -std=c++20 $CONSUMER_CFLAGS -o "$WORK/header" "$WORK/header.cpp" $(pkg-config --cflags --libs tallyrod) 2>&1) ||
    fail "the headers in C++: $out"
  [ ! -x "$WORK/header" ] || "$WORK/header" || fail "in C++, abacusWidgetClass is not the address of abacusClassRec"
  for program in consumer subclass abacus-sum header; do
    [ -x "$WORK/$program" ] || continue
    resolved=$(ldd "$WORK/$program" | awk '$1 == "libtallyrod.so.1" { print $3 }')
    [ "$resolved" = "$library" ] || fail "$program loads libtallyrod.so.1 from '$resolved', not from the stage"
  done
  finish
  ;;

headers)
  mkdir -p "$WORK"
  # A subclass's source: both headers, and the records used.
  printf '%s\n' '#include <tallyrod/AbacusP.h>' \
    'typedef struct { CorePart core; AbacusPart abacus; int more; } DerivedRec;' \
    'int Rails(Widget w) { return ((DerivedRec *)w)->abacus.bars + (int)sizeof(AbacusClassRec); }' \
    >"$WORK/headers.c"
  cp "$WORK/headers.c" "$WORK/headers.cpp"
  # shellcheck disable=SC2046
  for dialect in "cc -std=c89 $WORK/headers.c" "c++ -std=c++98 $WORK/headers.cpp"; do
    # shellcheck disable=SC2086
    out=$($dialect -pedantic-errors -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags tallyrod) 2>&1) ||
      fail "the headers as ${dialect% *}: $out"
  done
  finish
  ;;

symbols)
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "libtallyrod.so.1" ] || fail "the SONAME is '$soname'"
  exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | LC_ALL=C sort | tr '\n' ' ')
  [ "$exported" = "AbacusLatinKeysym abacusClassRec abacusWidgetClass " ] || fail "the library exports: $exported"
  [ "$(nm -D --defined-only "$library" | awk '$3 ~ /^abacus/ { print $2 }' | tr '\n' ' ')" = "D D " ] ||
    fail "the two names are not data: $(nm -D --defined-only "$library")"
  [ "$(nm -D --defined-only "$library" | awk '$3 == "AbacusLatinKeysym" { print $2 }')" = T ] ||
    fail "AbacusLatinKeysym is no function: $(nm -D --defined-only "$library")"
  # It needs the toolkit and Xlib, and besides them only the C runtime (and
  # the sanitizers' in a sanitizer build).
  needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in libXt.so.6 libX11.so.6; do
    grep -qxF "$lib" <<<"$needed" || fail "the library does not link $lib: $needed"
  done
  allowed='^(libXt\.so\.6|libX11\.so\.6|libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1)$'
  [ "$SANITIZED" = ON ] && allowed='^(libXt\.so\.6|libX11\.so\.6|libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+|libstdc\+\+\.so\.6)$'
  others=$(grep -vE "$allowed" <<<"$needed" || true)
  [ -z "$others" ] || fail "the library links more than libXt and libX11: $others"
  finish
  ;;

abi | abi_sees)
  # What a host or a subclass built against the released library sees:
  # the records' sizes and offsets, the exported names and their types.
  skip() {
    echo "library.$check skipped: $*"
    exit 77
  }
  command -v abidiff >/dev/null && command -v abidw >/dev/null ||
    skip "libabigail's abidw and abidiff are not installed (abigail-tools)"
  [ -n "${ABI_ARCH:-}" ] || skip "the compiler names no multiarch triplet, by which the baselines are kept"
  baseline="$SOURCE_DIR/abi/$ABI_ARCH.abi"
  [ -f "$baseline" ] ||
    skip "no baseline for $ABI_ARCH in abi/ (scripts/abi-baseline.sh writes one on a machine of that architecture)"
  if [ "$check" = abi_sees ]; then
    abi_sees "$baseline"
    exit 0
  fi
  readelf -S --wide "$library" | grep -q '\.debug_info' ||
    skip "the library was built without debugging information, which the comparison reads (-g)"
  if ! out=$(bash "$SOURCE_DIR/tests/library/abi.sh" compare "$baseline" "$library" "$STAGE$INCLUDEDIR/tallyrod" 2>&1); then
    echo "$out" >&2
    fail "the ABI differs from abi/$ABI_ARCH.abi: an incompatible change needs a new SONAME and a new baseline"
  fi
  finish
  ;;

package)
  # find_package(tallyrod) in a project of its own gives tallyrod::abacus.
  dir="$WORK/package"
  rm -rf "$dir"
  # CMake finds the package by its prefix; xt, which it asks pkg-config for,
  # is the system's.
  unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH
  if ! out=$(cmake -S "$SOURCE_DIR/tests/library/package" -B "$dir" -DCMAKE_PREFIX_PATH="$STAGE$PREFIX" \
    -DCMAKE_C_FLAGS="$CONSUMER_CFLAGS" -DCONSUMER_SOURCE="$SOURCE_DIR/tests/library/consumer.c" 2>&1); then
    fail "configuring a project with find_package(tallyrod): $out"
  elif ! out=$(cmake --build "$dir" 2>&1); then
    fail "building against tallyrod::abacus: $out"
  else
    resolved=$(ldd "$dir/consumer" | awk '$1 == "libtallyrod.so.1" { print $3 }')
    [ "$(readlink -f "$resolved")" = "$(readlink -f "$library")" ] ||
      fail "the consumer built through the package loads libtallyrod.so.1 from '$resolved'"
  fi
  finish
  ;;

consumer)
  need_display
  start consumer || finish
  wait_for_line "resources width=320 height=240 bars=4 spaces=3 topNumber=1 bottomNumber=4 topOrient=1 delay=0 beadColor=#ff0000"
  wait_for_line "value 0" || finish
  # The lowest bead is the last one of the lower deck on the units rail,
  # whose move takes the four up to the bar.
  point=$("$WINDOW_COLOURS" "$window" '#ff0000') || { fail "no red bead in the window"; finish; }
  read -r x y <<<"$point"
  xdotool mousemove --window "$window" "$x" "$y" click 1
  wait_for_line "value 4"
  quit_with_q
  finish
  ;;

subclass)
  # The same abacus from both classes, side by side; the Tally counted its
  # exposures in its own field and kept its own resource.
  need_display
  start subclass abacus || finish
  plain_window=$window plain_name=$name plain_pid=$pid
  wait_for_line "value 0"
  start subclass tally -geometry +600+300 || finish
  wait_for_line "value 0"
  grep -qE '^mark 7 exposures [1-9][0-9]*$' "$WORK/$name.out" ||
    fail "the Tally's fields: $(grep '^mark' "$WORK/$name.out" || echo none)"
  snapshot "$plain_window" "$WORK/abacus.ppm"
  snapshot "$window" "$WORK/tally.ppm"
  differ=$(compare -metric AE "$WORK/abacus.ppm" "$WORK/tally.ppm" null: 2>&1) || true
  [ "$differ" = "0" ] || fail "the Tally's picture differs from the Abacus' in $differ pixels"
  colours=$("$WINDOW_COLOURS" "$window")
  [ "$(wc -l <<<"$colours")" -ge 2 ] || fail "the Tally drew nothing: $colours"
  quit_with_q
  window=$plain_window name=$plain_name pid=$plain_pid
  quit_with_q
  finish
  ;;

example)
  # A click on the left abacus changes the sum in the label below the abaci
  # (the window's lowest rows).
  need_display
  start abacus-sum -xrm '*left.beadColor: #ff0000' || finish
  point=""
  red_shown() { point=$("$WINDOW_COLOURS" "$window" '#ff0000'); }
  await "$pid" red_shown || true
  [ -n "$point" ] || { fail "the left abacus shows no red bead"; finish; }
  label_rows() {
    snapshot "$window" "$WORK/example.ppm"
    convert "$WORK/example.ppm" -gravity South -crop 0x20+0+0 +repage "$WORK/$1.ppm"
  }
  label_rows before
  read -r x y <<<"$point"
  xdotool mousemove --window "$window" "$x" "$y" click 1
  label_changed() {
    label_rows after
    differ=$(compare -metric AE "$WORK/before.ppm" "$WORK/after.ppm" null: 2>&1) || true
    [ "$differ" != "0" ]
  }
  await "$pid" label_changed || fail "the sum below the abaci did not change after a click"
  # c clears the abacus the pointer was last over, with the focus on the
  # window and the pointer off it: the sum is the first one again.
  xdotool mousemove 0 0 windowfocus --sync "$window" key c
  label_back() {
    label_rows after
    differ=$(compare -metric AE "$WORK/before.ppm" "$WORK/after.ppm" null: 2>&1) || true
    [ "$differ" = "0" ]
  }
  await "$pid" label_back || fail "c with the pointer off the window did not clear the abacus"
  quit_with_q focused
  finish
  ;;

manual)
  # The example program of Abacus(3), as the page prints it: 0 at the first
  # exposure, 5 after a click on the lowest bead of the units rail, and q
  # with the focus on its window and the pointer off it ends it.
  need_display
  awk '/^\.SH EXAMPLE/ { example = 1 } example && /^\.fi/ { exit } example && code { print } example && /^\.nf/ { code = 1 }' \
    "$SOURCE_DIR/doc/Abacus.man" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g' >"$WORK/demo.c"
  grep -q 'XtAppMainLoop' "$WORK/demo.c" || { fail "no example program in Abacus(3)"; finish; }
  build_against_stage demo "$WORK/demo.c" || finish
  start demo -xrm '*abacus.beadColor: #ff0000' || finish
  wait_for_line 0 || finish
  point=$("$WINDOW_COLOURS" "$window" '#ff0000') || { fail "no red bead in the window"; finish; }
  read -r x y <<<"$point"
  xdotool mousemove --window "$window" "$x" "$y" click 1
  wait_for_line 5
  quit_with_q focused
  finish
  ;;

*)
  echo "library_test.sh: no check $check" >&2
  exit 2
  ;;
esac
