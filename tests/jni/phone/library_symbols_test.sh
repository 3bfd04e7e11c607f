#!/usr/bin/env bash
# The phone library as the phone's loader sees it, read with readelf: built for
# the phone's processor; exporting JNI_OnLoad and one Java_... function for
# every native method the app's Java classes declare (and none for a method no
# class declares); needing no library beyond those the phone provides or the
# app ships beside it, neither among those it names nor among those it opens
# at run time; and every symbol it leaves undefined defined by one of the
# libraries it names.
#
# Usage: library_symbols_test.sh READELF LIBRARY JAVA_SOURCES MACHINE LIBDIR...
#   MACHINE is readelf's name of the processor ("AArch64", "Advanced Micro Devices X86-64");
#   the LIBDIRs hold the libraries it needs, built for that processor.
set -euo pipefail
if [[ $# -lt 5 || $1 == --help || $1 == -h ]]; then
  echo "usage: library_symbols_test.sh READELF LIBRARY JAVA_SOURCES MACHINE LIBDIR..." >&2
  exit 2
fi
readelf=$1 library=$2 java_sources=$3 machine=$4
shift 4
libdirs=("$@")
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Libraries a phone has: the NDK's system libraries (bionic's libc with its
# libm, libdl, pthreads and loader; the log, zlib, window, GL, sound and
# graphics libraries). The C++ runtime the app ships (libc++_shared.so from the
# NDK; libstdc++ and its unwinder libgcc_s in this glibc build). Then what the
# app ships beside libzarketa.so because the engine is built on it: SDL2 with
# SDL2_ttf, SDL2_image and SDL2_mixer (SDL's Android port is an app library),
# FreeType and HarfBuzz (SDL2_ttf's own, which the labels measure text with),
# libcurl, libpng, SQLite (the phone's own SQLite is not an NDK library) and
# pugixml.
allowed() {
  case $1 in
    libc.so | libc.so.* | libm.so | libm.so.* | libdl.so | libdl.so.* | libpthread.so.* | librt.so.* | ld-linux-*) ;;
    liblog.so | libz.so | libz.so.* | libandroid.so | libEGL.so | libGLESv1_CM.so | libGLESv2.so | libGLESv3.so) ;;
    libOpenSLES.so | libaaudio.so | libjnigraphics.so | libvulkan.so | libmediandk.so | libnativewindow.so) ;;
    libc++_shared.so | libstdc++.so | libstdc++.so.* | libgcc_s.so.*) ;;
    libSDL2-2.0.so.* | libSDL2.so | libSDL2_ttf-2.0.so.* | libSDL2_ttf.so | libcurl.so | libcurl.so.*) ;;
    libSDL2_image-2.0.so.* | libSDL2_image.so | libSDL2_mixer-2.0.so.* | libSDL2_mixer.so) ;;
    libfreetype.so.* | libfreetype.so | libharfbuzz.so.* | libharfbuzz.so) ;;
    libpng16.so.* | libpng16.so | libsqlite3.so.* | libsqlite3.so | libpugixml.so.* | libpugixml.so) ;;
    *) return 1 ;;
  esac
}

[[ -f $library ]] || { echo "FAILED: no library at $library"; exit 1; }
header=$("$readelf" -h "$library")
grep -Eq "^ +Type: +DYN" <<<"$header" || fail "$library is not a shared library"
grep -Eq "^ +Machine: +$machine\$" <<<"$header" ||
  fail "$library is built for $(sed -nE 's/^ +Machine: +//p' <<<"$header"), not $machine"

# name of each dynamic symbol: "defined" or "undefined" (weak undefined ones
# may stay unresolved and are left out), versions stripped.
symbols() {
  "$readelf" --dyn-syms -W "$1" | awk '$1 ~ /^[0-9]+:$/ && $8 != "" {
      name = $8; sub(/@.*/, "", name)
      if ($7 == "UND") { if ($5 != "WEAK") print "undefined", name }
      else if ($5 == "GLOBAL" || $5 == "WEAK") print "defined", name, $4, $6 }'
}
mapfile -t own < <(symbols "$library")

# The JNI name of each native method: Java_, the class's full name and the
# method's, "_" written "_1" and "." written "_".
jni_part() { local s=${1//_/_1}; echo "${s//./_}"; }
expected=()
while IFS= read -r file; do
  package=$(sed -nE 's/^package +([A-Za-z0-9_.]+) *;.*/\1/p' "$file")
  class=$(basename "$file" .java)
  while IFS= read -r method; do
    expected+=("Java_$(jni_part "${package:+$package.}$class")_$(jni_part "$method")")
  done < <(grep -oE '\bnative +[A-Za-z0-9_.<>]+(\[\])* +[A-Za-z0-9_]+ *\(' "$file" | sed -E 's/.* ([A-Za-z0-9_]+) *\($/\1/')
done < <(find "$java_sources" -name '*.java' | sort)
[[ ${#expected[@]} -gt 0 ]] || fail "no native method found in the Java classes under $java_sources"

declare -A exports declared
for line in "${own[@]}"; do
  read -r state name kind visibility <<<"$line"
  [[ $state == defined && $kind == FUNC && $visibility == DEFAULT ]] && exports[$name]=1
done
for name in JNI_OnLoad "${expected[@]}"; do
  declared[$name]=1
  [[ -n ${exports[$name]:-} ]] || fail "$name is not exported as a function"
done
for name in "${!exports[@]}"; do
  [[ $name == Java_* && -z ${declared[$name]:-} ]] && fail "$name is exported but no Java class declares its method"
done

# Every library it needs is one the phone has or the app ships, found here
# for the same processor; every undefined symbol is defined by one of them.
mapfile -t needed < <("$readelf" -d "$library" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p')
provided=$(mktemp)
trap 'rm -f "$provided"' EXIT
for lib in "${needed[@]}"; do
  allowed "$lib" || fail "needs $lib, which neither the phone provides nor the app ships"
  path=""
  for dir in "${libdirs[@]}"; do [[ -e $dir/$lib ]] && { path=$dir/$lib; break; }; done
  if [[ -z $path ]]; then
    fail "needs $lib, which is not in ${libdirs[*]}"
    continue
  fi
  grep -Eq "^ +Machine: +$machine\$" <("$readelf" -h "$(readlink -f "$path")") || fail "$path is not built for $machine"
  symbols "$path" | awk '$1 == "defined" {print $2}' >>"$provided"
done
sort -u -o "$provided" "$provided"
unresolved=$(printf '%s\n' "${own[@]}" | awk '$1 == "undefined" {print $2}' | sort -u | comm -23 - "$provided")
[[ -z $unresolved ]] || fail "undefined symbols that none of ${needed[*]} defines: $(tr '\n' ' ' <<<"$unresolved")"

# The libraries it opens by name at run time (dlopen), found among its
# constants (where a constant runs on into the next without a terminating
# zero, readelf shows them as one string). ALSA's is opened, where a Linux
# desktop has it, only to quiet its messages; without it sound works as
# before, so a phone need not have it.
optional_at_run_time() { [[ $1 == libasound.so.* ]]; }
mapfile -t opened < <("$readelf" -p .rodata "$library" 2>/dev/null | sed -E 's/^ +\[ *[0-9a-f]+\] +//' |
  grep -oE 'lib[A-Za-z0-9_+]+(-[0-9]+(\.[0-9]+)*)?\.so(\.[0-9]+)*' | sort -u)
for lib in "${opened[@]}"; do
  optional_at_run_time "$lib" && continue
  allowed "$lib" || fail "opens $lib at run time, which neither the phone provides nor the app ships"
done

if [[ $failed == 0 ]]; then
  undefined=$(printf '%s\n' "${own[@]}" | awk '$1 == "undefined"' | wc -l)
  echo "ok: $library ($machine) exports JNI_OnLoad and ${#expected[@]} natives; needs ${needed[*]}," \
       "which define its $undefined undefined symbols; opens ${opened[*]:-nothing} at run time"
fi
exit $failed
