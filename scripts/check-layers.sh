#!/usr/bin/env bash
# Fails on any include, or any load of a module by name, that points up a floor. Floors, lowest first:
#   platform < mvlibrary < game (apps and tools stand on all three),
#   inside the engine: core < io, time < media < display < physics, device < input < app,
#   inside the library: core < store, objects < media < services < ui < economy, widgets < ads, world < engagement < old,
#   inside the game: app < data < common < run, menus.
# Folders on one floor do not include each other either. The engine's interface, platform/app/Engine.h,
# declares the subsystems it owns and holds them by pointer, so any floor of the engine may include it
# (the engine's implementation, Engine.cpp, which includes every subsystem, is the top floor's).
# A load by name (requireLibrary(engine, "X"), require(engine, "mvlibrary.X")) of a module registered on
# a higher floor fails unless scripts/by-name-loads.txt lists it with its reason.
# Usage: check-layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
allowed_loads="$(cd "$(dirname "$0")" && pwd)/by-name-loads.txt"
cd "$root"

# floor <path-inside-tree>: prints "<layer> <rank> <folder>" for a source path
floor() {
  local path="$1" layer rest folder rank
  layer="${path%%/*}"
  rest="${path#*/}"
  folder="${rest%%/*}"
  [ "$folder" = "$rest" ] && folder="."
  case "$layer" in
    platform)
      case "$folder" in
        core) rank=0 ;; io|time) rank=1 ;; media) rank=2 ;; display) rank=3 ;; physics|device) rank=4 ;;
        input) rank=5 ;; app) rank=6 ;; *) rank=9 ;;
      esac
      echo "platform $rank $folder" ;;
    mvlibrary)
      case "$folder" in
        core) rank=0 ;; store|objects) rank=1 ;; media) rank=2 ;; services) rank=3 ;; ui) rank=4 ;;
        economy|widgets) rank=5 ;; ads|world) rank=6 ;; engagement) rank=7 ;; old) rank=8 ;; *) rank=9 ;;
      esac
      echo "mvlibrary $rank $folder" ;;
    game)
      case "$folder" in
        app) rank=0 ;; data) rank=1 ;; common) rank=2 ;; run|menus) rank=3 ;; *) rank=9 ;;
      esac
      echo "game $rank $folder" ;;
    *) echo "$layer 99 ." ;;
  esac
}
layer_rank() { case "$1" in platform) echo 0 ;; mvlibrary) echo 1 ;; game) echo 2 ;; *) echo 3 ;; esac; }

# upward FROM TO: true when TO lies on a higher floor than FROM, or across FROM's floor
upward() {
  local fl fr ff tl tr tf
  read -r fl fr ff < <(floor "$1")
  read -r tl tr tf < <(floor "$2")
  (( $(layer_rank "$tl") > $(layer_rank "$fl") )) && return 0
  [ "$tl" = "$fl" ] && [ "$tf" != "$ff" ] && (( tr >= fr ))
}

bad=0
while IFS= read -r -d '' file; do
  from="$file"
  # A test suite stands where the layer it tests stands; inside a layer it may reach any folder.
  whole_layer=0
  if [[ "$from" == tests/* || "$from" == bench/* ]]; then from="${from#*/}"; whole_layer=1; fi
  read -r fl fr ff < <(floor "$from")
  fl_rank=$(layer_rank "$fl")
  while IFS= read -r inc; do
    to_layer="${inc%%/*}"
    case "$to_layer" in platform|mvlibrary|game) ;; *) continue ;; esac
    [ -e "$inc" ] || continue  # a test rig of the suite's own folder, found under tests/
    [ "$inc" = "platform/app/Engine.h" ] && [ "$fl" = "platform" ] && continue
    read -r tl tr tf < <(floor "$inc")
    tl_rank=$(layer_rank "$tl")
    if (( tl_rank > fl_rank )); then
      echo "$file: includes $inc, a higher layer ($tl above $fl)"; bad=1
    elif (( ! whole_layer )) && [ "$tl" = "$fl" ] && [ "$tf" != "$ff" ] && (( tr >= fr )); then
      echo "$file: includes $inc ($tl/$tf is not below $fl/$ff)"; bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform mvlibrary game tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)

# Loads by name: where each module is registered, then every load of one by its name.
declare -A registered
while IFS=: read -r file name; do
  registered["$name"]="$file"
done < <(grep -rhoE --with-filename 'RegisterModule [A-Za-z_]+\("[^"]+"' platform mvlibrary game 2>/dev/null |
         sed -E 's/:.*\("([^"]+)"/:\1/')
while IFS=: read -r file _ call; do
  name="$(printf '%s' "$call" | sed -E 's/.*"([^"]+)"$/\1/')"
  [[ "$call" == requireLibrary* ]] && name="mvlibrary.$name"
  target="${registered[$name]:-}"
  [ -n "$target" ] || continue
  upward "$file" "$target" || continue
  if [ -f "$allowed_loads" ] && grep -qE "^$file[[:space:]]+$name[[:space:]]" "$allowed_loads"; then continue; fi
  echo "$file: loads $name by name, registered on a higher floor in $target"; bad=1
done < <(grep -rnoE '(requireLibrary|require)\([A-Za-z_]+, "[A-Za-z.]+"' platform mvlibrary game 2>/dev/null)

if (( bad )); then exit 1; fi
echo "layers: every include and every load by name points down"
