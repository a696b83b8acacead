#!/usr/bin/env bash
# Prints the path of a Debian 12 root file system that holds a minimal base plus exactly the
# runtime packages named in scripts/dist-runtime-packages.txt, making it first when it is
# not cached yet. It stands for a stock desktop on which the distributable must run.
#
# The root is cached under /var/cache/vcx-dist-root/<digest of the package list>, so a
# changed list makes a new root and an unchanged one is made once. Making it is bounded in
# time; the mirror is the one apt uses on this machine.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-$here/dist-runtime-packages.txt}"
cache="${VCX_DIST_ROOT_CACHE:-/var/cache/vcx-dist-root}"
suite=bookworm

packages="$(grep -v '^[[:space:]]*\(#\|$\)' "$list" | sort -u | paste -sd, -)"
key="$(printf '%s\n%s\n' "$suite" "$packages" | sha256sum | cut -c1-16)"
root="$cache/$key"

if [[ -f "$root/.complete" ]]; then
  echo "$root"
  exit 0
fi

if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

# The first deb822 or one-line source naming Debian's main archive.
mirror="$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null
             sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
               /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null; } \
           | tr ' ' '\n' | grep -E '^https?://.*/debian/?$' | head -n1 || true)"
mirror="${mirror:-http://deb.debian.org/debian}"

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [[ -f "$root/.complete" ]]; then
  echo "$root"
  exit 0
fi
rm -rf "$root.partial"
echo "making the stock-desktop root $root from $mirror (once)" >&2
if ! timeout 1200 debootstrap --variant=minbase --include="$packages" "$suite" "$root.partial" \
     "$mirror" >"$cache/$key.log" 2>&1; then
  echo "debootstrap failed; see $cache/$key.log" >&2
  tail -n 20 "$cache/$key.log" >&2
  exit 1
fi
# Nothing of the package cache is needed to run programs there.
rm -rf "$root.partial/var/cache/apt/archives/"*.deb
printf '%s\n' "${packages//,/$'\n'}" >"$root.partial/.packages"
touch "$root.partial/.complete"
rm -rf "$root"
mv "$root.partial" "$root"
echo "$root"
