#!/usr/bin/env bash
# Package hash benchmark: the installer's SHA-256 of a 300 MiB package against sha256sum on
# the same file in the same run, the file in the page cache for both (the best of RUNS
# alternating runs each). Builds vcx-hash-bench (Release) in build/bench and prints one
# line with the ratio. Environment: RUNS (default 5), SIZE_MIB (default 300).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_SANITIZE= \
  -DVCX_BUILD_BENCH=ON >build/bench.configure.log 2>&1 || { cat build/bench.configure.log; exit 1; }
ninja -C build/bench vcx-hash-bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
package="$work/package.exe"
head -c "$((${SIZE_MIB:-300} * 1024 * 1024))" /dev/urandom >"$package"
cat "$package" >/dev/null

best_ours=1e9
best_theirs=1e9
# Both are timed the same way, as whole processes from start to exit.
timed() {
  local start end digest
  start=$(date +%s.%N)
  digest=$("$@" | cut -d' ' -f1)
  end=$(date +%s.%N)
  echo "$digest $(python3 -c "print($end - $start)")"
}
for _ in $(seq "${RUNS:-5}"); do
  read -r ours seconds < <(timed build/bench/bin/vcx-hash-bench "$package")
  best_ours=$(python3 -c "print(min($best_ours, $seconds))")
  read -r theirs seconds < <(timed sha256sum "$package")
  best_theirs=$(python3 -c "print(min($best_theirs, $seconds))")
  [[ "$ours" == "$theirs" ]] || { echo "digests differ: $ours $theirs"; exit 1; }
done

python3 - "$best_ours" "$best_theirs" "${SIZE_MIB:-300}" <<'PY'
import sys
ours, theirs, mib = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
ratio = theirs / ours
print("hash %d MiB: vcx %.3f s (%.0f MiB/s), sha256sum %.3f s (%.0f MiB/s), speed %.2fx sha256sum "
      "(goal >= 0.9x): %s" % (mib, ours, mib / ours, theirs, mib / theirs, ratio,
                             "met" if ratio >= 0.9 else "MISSED"))
PY
