#!/usr/bin/env bash
# run_installed.sh BUILD_DIR WORK_DIR EXPORTS LIBDIR VERSION CXX CC SANITIZER_FLAGS
#                  [JAVAC JAVA [NAME=VALUE...]]
# Installs the build into a fresh temporary prefix, checks what was installed, builds the
# standalone example's programs against it and runs them on the installed emulator (the Java
# program, when JAVAC is given, in a JVM with the NAME=VALUE environment); then moves the prefix
# and does it all again from the new place. Logs and builds stay in WORK_DIR.
set -euo pipefail
build_dir=$1 dir=$2 exports=$3 libdir=$4 version=$5 cxx=$6 cc=$7
flags=${8//;/ }
javac=${9:-} java=${10:-}  # none: no Java program
jvm_environment=("${@:11}")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
example=$source_dir/examples/standalone
major=${version%%.*}
rm -rf "$dir"
mkdir -p "$dir"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The prefix lies outside the build tree, so nothing there can stand in for what it lacks.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; exit 1; }

# The layout, with the library's two links.
lib=$prefix/$libdir/libclassic_orvanta.so.$version
for f in "$lib" "$prefix/include/classic_orvanta/classic_interface.h" \
         "$prefix/include/classic_orvanta/driver_exception.hpp" \
         "$prefix/$libdir/cmake/classic_orvanta/classic_orvanta-config.cmake" \
         "$prefix/$libdir/cmake/classic_orvanta/classic_orvanta-config-version.cmake" \
         "$prefix/$libdir/cmake/classic_orvanta/classic_orvanta-targets.cmake" \
         "$prefix/$libdir/pkgconfig/classic_orvanta.pc" "$prefix/share/java/classic_orvanta.jar" \
         "$prefix/bin/orvanta-emulator"; do
  [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ "$(readlink "$prefix/$libdir/libclassic_orvanta.so.$major")" = "libclassic_orvanta.so.$version" ] ||
  fail "libclassic_orvanta.so.$major does not link to libclassic_orvanta.so.$version"
[ "$(readlink "$prefix/$libdir/libclassic_orvanta.so")" = "libclassic_orvanta.so.$major" ] ||
  fail "libclassic_orvanta.so does not link to libclassic_orvanta.so.$major"

# The dynamic section: the SONAME, no runpath at all, and every library it needs is one of the
# system's own, owned by a Debian package.
readelf -d "$lib" >"$dir/dynamic"
grep -q "(SONAME) *Library soname: \[libclassic_orvanta.so.$major\]" "$dir/dynamic" || fail "SONAME: $(grep SONAME "$dir/dynamic")"
if grep -E '\((RPATH|RUNPATH)\)' "$dir/dynamic"; then fail "the installed library has a runpath"; fi
sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' "$dir/dynamic" >"$dir/needed"
[ -s "$dir/needed" ] || fail "no NEEDED entry read"
while read -r needed; do
  path=$(ldd "$lib" | awk -v n="$needed" '$1 == n { print $3 }')
  [ -n "$path" ] && [ -e "$path" ] || fail "$needed is not found on the system's library path"
  dpkg -S "$path" >/dev/null 2>&1 || dpkg -S "$(realpath "$path")" >/dev/null 2>&1 ||
    fail "$needed ($path) belongs to no Debian package"
done <"$dir/needed"

# The dynamic symbols are exactly the generated export list.
nm -D --defined-only -C "$lib" | cut -d' ' -f3- | sort -u >"$dir/exported"
sort -u "$exports" >"$dir/expected"
diff "$dir/expected" "$dir/exported" >"$dir/exports.diff" || { cat "$dir/exports.diff"; fail "exports differ from $exports"; }

# Each header compiles alone, with only the installed folder on the include path: the C header
# as C11, the others as C++20.
for header in "$prefix"/include/classic_orvanta/*.h "$prefix"/include/classic_orvanta/*.hpp; do
  name=$(basename "$header")
  case $name in
    classic_interface_c.h) compile=("$cc" -std=c11 -Wall -Werror -x c) ;;
    *) compile=("$cxx" -std=c++20 -Wall -Wextra -Werror -pedantic -x c++) ;;
  esac
  printf '#include "%s"\n' "$name" | "${compile[@]}" -fsyntax-only -I"$prefix/include/classic_orvanta" - ||
    fail "$name does not compile alone"
done
[ -e "$prefix/include/classic_orvanta/classic_interface_c.h" ] || fail "the C header is not installed"

# No file of the package names a place of this machine: not the build tree, not the prefix.
package_files=("$prefix/$libdir/cmake/classic_orvanta"/* "$prefix/$libdir/pkgconfig/classic_orvanta.pc")
for place in "$build_dir" "$source_dir" "$prefix"; do
  if grep -l -F "$place" "${package_files[@]}"; then fail "the package names $place"; fi
done

# find_package: any 1.x up to the installed one is accepted, a later or another major is not.
check_version() {
  local wanted=$1 expect=$2 out=$dir/find-$1
  if cmake -S "$here/find_version" -B "$out" -DWANTED="$wanted" -DCMAKE_PREFIX_PATH="$prefix" \
       -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$out.log" 2>&1; then
    [ "$expect" = accepted ] || fail "find_package(classic_orvanta $wanted) succeeded"
    grep -q "found classic_orvanta $version" "$out.log" || { cat "$out.log"; fail "find_package($wanted) found no $version"; }
  else
    [ "$expect" = refused ] || { cat "$out.log"; fail "find_package(classic_orvanta $wanted) failed"; }
    grep -q "compatible with requested version \"$wanted\"" "$out.log" || { cat "$out.log"; fail "find_package($wanted) failed unclearly"; }
    grep -q "version: $version" "$out.log" || { cat "$out.log"; fail "find_package($wanted) names no installed version"; }
  fi
}
check_version 1.6 accepted
check_version 1 accepted
check_version "$version" accepted
check_version 1.7 refused
check_version 2 refused
check_version 0.9 refused

# Builds the example's programs against the prefix: the C++ one with CMake, the C one with
# pkg-config.
build_programs() {
  local at=$1 out=$2
  cmake -S "$example" -B "$out/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$at" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    >"$out/cmake.log" 2>&1 || { cat "$out/cmake.log"; fail "the example does not configure against $at"; }
  cmake --build "$out/cmake" >>"$out/cmake.log" 2>&1 || { cat "$out/cmake.log"; fail "the example does not build against $at"; }
  programs=("$out/cmake/standalone")
  export PKG_CONFIG_PATH=$at/$libdir/pkgconfig
  [ "$(pkg-config --modversion classic_orvanta)" = "$version" ] || fail "pkg-config reads another version"
  # shellcheck disable=SC2046,SC2086  # the flags are words
  "$cc" -std=c11 -Wall -Wextra -Werror $flags -o "$out/standalone-c" "$example/main.c" \
    $(pkg-config --cflags --libs classic_orvanta) || fail "the C program does not build with pkg-config against $at"
  programs+=("$out/standalone-c")
}

# The Java program, with the installed jar on its class path and the installed library on its
# library path, on the prefix's own emulator like the others.
run_java() {
  local at=$1 out=$2 jar=$1/share/java/classic_orvanta.jar
  [ -n "$javac" ] || { echo "no Java program beside ThreadSanitizer"; return 0; }
  "$javac" -cp "$jar" -d "$out/java" "$example/Standalone.java" || fail "the Java program does not compile against $jar"
  (
    source "$here/../../support/emulator_program.sh"
    start_emulator "$at/bin/orvanta-emulator" --tcp 0
    uri=$(printed_uri '^tcp://127\.0\.0\.1')
    env ORVANTA_LOG_PATH="$out/java.log" ${jvm_environment[@]+"${jvm_environment[@]}"} "$java" -Xcheck:jni \
      -Djava.library.path="$at/$libdir" -cp "$jar:$out/java" Standalone "$uri&timeout=10000" >"$out/java.out" 2>&1 ||
      { cat "$out/java.out"; fail "the Java program failed"; }
  )
  cat "$out/java.out"
  if grep -q "in native method" "$out/java.out"; then fail "the JVM warned of a native method"; fi
  for line in "Connect: 0 No errors" "GetDeviceMetrics: 0 No errors" "model: 0 ORVANTA EMULATOR" "Beep: 0 No errors"; do
    grep -qxF "$line" "$out/java.out" || fail "the Java program did not print \"$line\""
  done
}

# Runs each program on the prefix's own emulator; each connects, reads the model and beeps.
run_programs() {
  local at=$1
  (
    source "$here/../../support/emulator_program.sh"
    start_emulator "$at/bin/orvanta-emulator" --tcp 0
    uri=$(printed_uri '^tcp://127\.0\.0\.1')
    for program in "${programs[@]}"; do
      LD_LIBRARY_PATH=$at/$libdir "$program" "$uri&timeout=10000" >"$program.out" 2>&1 ||
        { cat "$program.out"; fail "$program failed"; }
    done
  )
  for program in "${programs[@]}"; do
    cat "$program.out"
    for line in "Connect: 0 No errors" "GetDeviceMetrics: 0 No errors" "model: 0 ORVANTA EMULATOR" "Beep: 0 No errors"; do
      grep -qxF "$line" "$program.out" || fail "$program did not print \"$line\""
    done
  done
}

build_and_run() {
  mkdir -p "$2"
  build_programs "$1" "$2"
  run_programs "$1"
  run_java "$1" "$2"
}

build_and_run "$prefix" "$dir/first"

# Moved elsewhere, at another depth, the package serves the same.
moved=$tmp/elsewhere/deeper/prefix
mkdir -p "$(dirname "$moved")"
mv "$prefix" "$moved"
build_and_run "$moved" "$dir/moved"
echo "installed, built and run from $prefix and from $moved"
