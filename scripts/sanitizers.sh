# Sourced by scripts/test.sh and scripts/fuzz.sh: whether the sanitizers can
# run on this machine, and the symbolizer their leak check needs.
#
# emulated: true when this shell runs under an emulator (qemu-user through
# binfmt_misc).  The emulator does not show itself to the program it runs,
# but the kernel does to another process: /proc/PID/exe of this shell, read
# by a child (readlink), names the emulator instead of bash.
emulated() {
  case "$(readlink "/proc/$$/exe" 2>/dev/null)" in
  *qemu* | *binfmt*) return 0 ;;
  esac
  return 1
}

# sanitizers_fault COMPILER FLAGS...: prints why a program built by
# COMPILER with FLAGS cannot run here (nothing when it can): under an
# emulator the sanitizers' shadow memory cannot be mapped, and on some
# architectures the compiler has no such sanitizer; a small program built
# and run tells.
sanitizers_fault() {
  local compiler=$1 dir out
  shift
  if emulated; then
    echo "this machine runs $(uname -m) under an emulator ($(readlink "/proc/$$/exe")), where the sanitizers cannot run"
    return 0
  fi
  command -v "$compiler" >/dev/null || { echo "$compiler is not installed"; return 0; }
  dir=$(mktemp -d)
  printf '%s\n' '#include <cstdint>' '#include <cstddef>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }' \
    '#ifndef FUZZER' 'int main() { return 0; }' '#endif' >"$dir/probe.cpp"
  local defines=() run=("$dir/probe")
  case " $* " in *" -fsanitize=fuzzer"*) defines=(-DFUZZER) run+=(-runs=1) ;; esac
  if ! out=$("$compiler" "$@" "${defines[@]}" "$dir/probe.cpp" -o "$dir/probe" 2>&1); then
    echo "$compiler $* does not build on $(uname -m): $(echo "$out" | grep -m1 -i error || echo "$out" | head -n 1)"
  elif ! out=$(ASAN_OPTIONS=detect_leaks=1 timeout 60 "${run[@]}" 2>&1); then
    echo "a program built with $* does not run on $(uname -m): $(echo "$out" | grep -m1 ERROR || echo "$out" | head -n 1)"
  fi
  rm -rf "$dir"
}

# symbolizer: the llvm-symbolizer that clang's sanitizer runtime needs to
# name the frames of a stack (the leak suppressions of tests/lsan.supp match
# function names); nothing when there is none.
symbolizer() {
  local found
  found=$(command -v llvm-symbolizer 2>/dev/null) ||
    found=$(ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | sort -V | tail -n 1) || true
  [ -n "$found" ] && [ -x "$found" ] && echo "$found"
  return 0
}
