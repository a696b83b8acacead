#!/usr/bin/env bash
# scripts/dist.sh [--config Config.ini] [--trust DIR] [--out DIR]
#
# Builds the file a user downloads: dist/vcx-online-installer, one stripped executable that
# carries its skin (layouts, pictures, Config.ini, Language.ini, compiled catalogs and the
# publisher certificates of trust/) compressed inside itself, and dist/vcx-online-installer.sha256
# beside it. --config puts a publisher's own Config.ini in the skin, --trust the
# certificates of DIR (every *.pem) as trust/. Prints the size, the SHA-256 and what
# --version says.
#
# Reproducible: the same commit gives the same bytes wherever the tree lies, so anyone can
# rebuild a published file and compare (timestamps come from the commit, paths are mapped
# away, inputs are sorted; the skin archive holds no times).
set -euo pipefail

usage() {
  echo "usage: scripts/dist.sh [--config Config.ini] [--trust DIR] [--out DIR]" >&2
  exit 2
}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
config=""
trust=""
out="$root/dist"
while (($#)); do
  case "$1" in
    --config) config="$(realpath "${2:?}")"; shift 2 ;;
    --trust) trust="$(realpath "${2:?}")"; shift 2 ;;
    --out) out="$(realpath -m "${2:?}")"; shift 2 ;;
    *) usage ;;
  esac
done
[[ -z "$config" || -f "$config" ]] || { echo "dist.sh: no file $config" >&2; exit 1; }
[[ -z "$trust" || -d "$trust" ]] || { echo "dist.sh: no folder $trust" >&2; exit 1; }

"$root/scripts/install-deps.sh"
cd "$root"
commit="$(git rev-parse HEAD)"
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export LC_ALL=C TZ=UTC

# The static libraries are made once per machine and shared by every tree: they depend only
# on the script that makes them, never on where the tree lies.
deps="${VCX_DIST_DEPS:-/var/cache/vcx-dist-deps/$(sha256sum "$root/scripts/dist-deps.sh" | cut -c1-16)}"
"$root/scripts/dist-deps.sh" "$deps"

build="$root/build/dist"
mkdir -p "$build"
map="-ffile-prefix-map=$root=."
cmake --fresh -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG -ffunction-sections -fdata-sections $map" \
  -DCMAKE_C_FLAGS_RELEASE="-Os -DNDEBUG -ffunction-sections -fdata-sections $map" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--as-needed -Wl,-O1" \
  -DCMAKE_PREFIX_PATH="$deps" -DVCX_DIST=ON -DVCX_BUILD_BENCH=OFF -DVCX_COMMIT="$commit" \
  >"$build.configure.log" 2>&1 || { tail -n 30 "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j2 --target vcx-online-installer skin-packer vcx_skin >"$build.log" 2>&1 \
  || { tail -n 30 "$build.log" >&2; exit 1; }

# The skin as the build leaves it beside the program (catalogs compiled), without the
# build's own publisher certificate: the publisher's come from --trust.
stage="$build/dist-skin"
rm -rf "$stage"
mkdir -p "$stage"
(cd "$build/bin/skin_anima" && find . -type f ! -path './trust/*' -print0 | sort -z \
   | xargs -0 cp --parents -t "$stage")
if [[ -n "$config" ]]; then
  cp "$config" "$stage/Config.ini"
fi
if [[ -n "$trust" ]]; then
  mkdir -p "$stage/trust"
  found=0
  while IFS= read -r -d '' pem; do
    cp "$pem" "$stage/trust/"
    found=1
  done < <(find "$trust" -maxdepth 1 -type f -name '*.pem' -print0 | sort -z)
  ((found)) || { echo "dist.sh: no *.pem in $trust" >&2; exit 1; }
else
  echo "dist.sh: no --trust: the file trusts no publisher, so every package will be refused" >&2
fi

mkdir -p "$out"
strip --strip-all -R .comment -o "$build/vcx-online-installer.stripped" \
  "$build/bin/vcx-online-installer"
"$build/bin/skin-packer" "$stage" "$build/vcx-online-installer.stripped" \
  "$out/vcx-online-installer.new" >/dev/null
mv "$out/vcx-online-installer.new" "$out/vcx-online-installer"
(cd "$out" && sha256sum vcx-online-installer >vcx-online-installer.sha256)

size="$(stat -c %s "$out/vcx-online-installer")"
limit=$((3 * 1024 * 1024))
echo "file:    $out/vcx-online-installer"
echo "size:    $size bytes (limit $limit)"
echo "sha256:  $(cut -d' ' -f1 "$out/vcx-online-installer.sha256")"
"$out/vcx-online-installer" --version | sed 's/^/version: /'

# The oldest desktops we promise to start on carry glibc 2.35 and the C++ runtime of GCC 12
# (Ubuntu 22.04): a symbol version above those would stop the file there before main.
newest() { objdump -T "$out/vcx-online-installer" | grep -o "($1_[0-9.]*)" | tr -d '()' | sort -uV | tail -n1; }
glibc="$(newest GLIBC)"
glibcxx="$(newest GLIBCXX)"
echo "needs:   $glibc (at most GLIBC_2.35), $glibcxx (at most GLIBCXX_3.4.30)"
failed=0
if ((size > limit)); then
  echo "dist.sh: the file is larger than $limit bytes" >&2
  failed=1
fi
for pair in "$glibc GLIBC_2.35" "$glibcxx GLIBCXX_3.4.30"; do
  read -r needed allowed <<<"$pair"
  if [[ "$(printf '%s\n%s\n' "$needed" "$allowed" | sort -V | tail -n1)" != "$allowed" ]]; then
    echo "dist.sh: the file needs $needed, newer than $allowed" >&2
    failed=1
  fi
done
exit "$failed"
