#!/bin/sh
# Runs an arm64 program under qemu's user-mode emulator: aarch64-run.sh PROGRAM [ARGS...].
# Without binfmt_misc the kernel cannot start an arm64 program by itself, so
# the program is told that its own name is this script: when it starts itself
# again (GoogleTest's death tests re-execute their program with new options),
# the kernel runs this script, which puts the same program under the emulator.
if [ $# -ge 1 ] && [ -f "$1" ]; then
  program=$1
  shift
elif [ -n "${ZK_EMULATED_PROGRAM:-}" ]; then
  program=$ZK_EMULATED_PROGRAM
else
  echo "usage: aarch64-run.sh PROGRAM [ARGS...] (PROGRAM: an arm64 program)" >&2
  exit 2
fi
export ZK_EMULATED_PROGRAM="$program"
exec "${ZK_QEMU_AARCH64:-qemu-aarch64}" -0 "$0" "$program" "$@"
