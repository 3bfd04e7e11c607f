#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not yet
# installed. Idempotent, and silent when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed 's/\s*$//' | grep -v '^$')
# A name alone means the package for this machine's own architecture (or for
# all); name:arch, the one for that architecture.
native=$(dpkg --print-architecture)
missing=()
for pkg in "${wanted[@]}"; do
  if [[ $pkg == *:* ]]; then
    want="install ok installed|${pkg#*:}"
  else
    want="install ok installed|$native"
  fi
  found=$(dpkg-query -W -f='${Status}|${Architecture}\n' "$pkg" 2>/dev/null | sed "s/|all\$/|$native/" || true)
  grep -qxF "$want" <<<"$found" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# A package for another processor (name:arch) comes through multiarch: its
# architecture is added to dpkg before the package lists are read.
add_arch=()
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
  [[ $arch == "$native" ]] && continue
  dpkg --print-foreign-architectures | grep -qx "$arch" || add_arch+=("$arch")
done

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    # What is needed first, then the commands that install it.
    echo "setup: the build needs these Debian packages, which are not installed:" >&2
    echo "  ${missing[*]}" >&2
    echo "setup: there is no root or sudo here to install them; as root, run:" >&2
    for arch in "${add_arch[@]}"; do echo "  dpkg --add-architecture $arch" >&2; done
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
for arch in "${add_arch[@]}"; do
  echo "setup: adding the $arch architecture to dpkg (for the packages named ...:$arch)"
  "${sudo[@]}" dpkg --add-architecture "$arch"
done
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# debconf says it delays configuration when apt-utils is missing: not news.
quiet_apt() { "$@" 2> >(grep -v "delaying package configuration" >&2); }
quiet_apt "${sudo[@]}" apt-get update -qq
quiet_apt "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
