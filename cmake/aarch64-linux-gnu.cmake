# Cross build for arm64 (the phone's processor) with Debian's cross compiler
# (crossbuild-essential-arm64) and the arm64 libraries installed through
# multiarch (libfoo-dev:arm64, in /usr/lib/aarch64-linux-gnu). The programs
# built here run under qemu-user's emulator, so ctest runs the tests as it
# would on the machine itself:
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DZK_PHONE_CORE=ON -DZK_HOST_TREE=build
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64 libraries")

# Multiarch keeps the arm64 libraries beside the host's under /usr: with the
# library architecture above, find_library and find_package look in
# /usr/lib/aarch64-linux-gnu first, and pkg-config's cross wrapper reads only
# the arm64 .pc files. Programs (javac) are the host's.

# The test programs run in qemu's user-mode emulator, through aarch64-run.sh
# (which lets a program start itself again); the arm64 loader and libraries
# are where multiarch put them (/lib/ld-linux-aarch64.so.1), so no separate
# root is needed.
find_program(ZK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/aarch64-run.sh)

# The JNI headers are the host JDK's (jni.h and the Linux jni_md.h are the same
# for every Linux processor); the JVM the tests create is the arm64 one
# (openjdk-17-jre-headless:arm64).
set(ZK_ARM64_JVM_HOME /usr/lib/jvm/java-17-openjdk-arm64)
if(EXISTS ${ZK_ARM64_JVM_HOME}/lib/server/libjvm.so)
  set(JAVA_JVM_LIBRARY ${ZK_ARM64_JVM_HOME}/lib/server/libjvm.so CACHE FILEPATH "arm64 libjvm")
endif()
