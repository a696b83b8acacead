#!/usr/bin/env bash
# Prints, for every folder of src/ (the toolkit's and the effects' sub-folders each on their
# own), the folders its files include, and checks every arrow against the layering: a folder
# includes only folders below it. An arrow that points up or sideways is marked "UPWARD" and
# makes the script exit 1.
#
#   scripts/list-includes.sh [SRC_DIR]
set -euo pipefail
set -f  # the layer patterns below are matched, never expanded as file names
src=${1:-"$(dirname "$0")/../src"}

# What each folder may include (shell patterns); anything else runs back up.
declare -A allowed=(
  [program]="ui workflow installers download app platform toolkit toolkit/* effects/*"
  [ui]="workflow installers download app platform toolkit toolkit/* effects/*"
  [workflow]="installers download app platform"
  [installers]="download app platform"
  [download]="app platform"
  [app]="platform"
  [platform]=""
  [toolkit]="toolkit/* platform"
  [toolkit/window]="toolkit/builder toolkit/access toolkit/controls toolkit/layout toolkit/core toolkit/system toolkit/render toolkit/base platform"
  [toolkit/builder]="toolkit/controls toolkit/layout toolkit/core toolkit/system toolkit/render toolkit/base platform"
  [toolkit/access]="toolkit/controls toolkit/layout toolkit/core toolkit/system toolkit/render toolkit/base platform"
  [toolkit/controls]="toolkit/core toolkit/system toolkit/render toolkit/base platform"
  [toolkit/layout]="toolkit/core toolkit/system toolkit/render toolkit/base platform"
  [toolkit/core]="toolkit/system toolkit/render toolkit/base platform"
  [toolkit/system]="toolkit/render toolkit/base platform"
  [toolkit/render]="toolkit/base platform"
  [toolkit/base]="platform"
  [effects/catalogue]="effects/slide effects/engine effects/motion effects/raster platform"
  [effects/slide]="effects/engine effects/motion effects/raster platform"
  [effects/engine]="effects/motion effects/raster platform"
  [effects/motion]="effects/raster platform"
  [effects/raster]="platform"
)

# Sets `layer` to the layer of a folder: the toolkit and effects by sub-folder, the rest by folder.
layer_of() {
  local dir=$1 rest
  case $dir in
    toolkit/* | effects/*)
      rest=${dir#*/}
      layer="${dir%%/*}/${rest%%/*}"
      ;;
    *) layer=${dir%%/*} ;;
  esac
}

is_allowed() {
  local from=$1 to=$2 pattern
  for pattern in ${allowed[$from]-}; do
    # shellcheck disable=SC2053  # the right side is a pattern on purpose
    [[ $to == $pattern ]] && return 0
  done
  return 1
}

declare -A arrows
# Every folder with sources is a layer, also one that includes nothing.
while IFS= read -r dir; do
  layer_of "${dir#"$src"/}"
  arrows[$layer]+=""
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' | sort -u)
while IFS=: read -r file included; do
  relative=${file#"$src"/}
  layer_of "${relative%/*}"
  from=$layer
  included=${included#*\"}
  layer_of "${included%/*}"
  if [[ $layer != "$from" ]]; then arrows[$from]+=" $layer"; fi
done < <(grep -rHo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/[^"]*' "$src")

status=0
for from in $(printf '%s\n' "${!arrows[@]}" | sort); do
  [[ -v allowed[$from] ]] || { echo "$from: not a known layer"; status=1; }
  line="$from ->"
  for to in $(tr ' ' '\n' <<<"${arrows[$from]}" | sort -u); do
    if is_allowed "$from" "$to"; then
      line+=" $to"
    else
      line+=" $to(UPWARD)"
      status=1
    fi
  done
  [[ $line == "$from ->" ]] && line+=" (nothing)"
  echo "$line"
done
exit $status
