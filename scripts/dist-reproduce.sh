#!/usr/bin/env bash
# scripts/dist-reproduce.sh [dist.sh options]
#
# Shows that the distributable is reproducible: builds it here and in a fresh checkout of the
# same commit in another folder, with the same options, and compares the two files byte for
# byte. Exit status 0 when they are identical. The other checkout is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
other="$(mktemp -d /tmp/vcx-dist-reproduce.XXXXXX)"
trap 'git -C "$root" worktree remove --force "$other/tree" >/dev/null 2>&1 || true; rm -rf "$other"' EXIT
git -C "$root" worktree add --detach "$other/tree" HEAD >/dev/null 2>&1
"$root/scripts/dist.sh" "$@" --out "$other/here"
"$other/tree/scripts/dist.sh" "$@" --out "$other/there"
if cmp "$other/here/vcx-online-installer" "$other/there/vcx-online-installer"; then
  echo "reproducible: $(cut -d' ' -f1 "$other/here/vcx-online-installer.sha256") from $root and $other/tree"
else
  echo "NOT reproducible: the two files differ" >&2
  exit 1
fi
