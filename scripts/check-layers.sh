#!/usr/bin/env bash
# Keeps the areas of src/ layered. The layers are those the build links: each folder's
# brevix_area(... LIBS ...) line, the LIBS of its parts (brevix_part) and its target_link_libraries
# lines. Fails, printing every offence, when
#   - a file includes a header of another area that its area (or its part) does not link;
#   - the links run in a loop, so that no area is below the other;
#   - Qt Widgets (or Qt Gui) come in at more than one area: the areas without widgets are those
#     under none that links them, and an area that starts to link them without the widget areas
#     below it is one more place where they come in.
set -euo pipefail
cd "$(dirname "$0")/../src"

# Every call of brevix_area, brevix_part and target_link_libraries as one line of words: the
# folder, then the call's name and arguments (comments dropped, calls over several lines joined).
calls() {
  local file
  for file in */CMakeLists.txt; do
    awk -v folder="${file%%/*}" '
      { sub(/#.*/, "") }
      !open && /^[ \t]*(brevix_area|brevix_part|target_link_libraries)[ \t]*\(/ { open = 1; text = "" }
      open {
        text = text " " $0
        if (index($0, ")")) {
          gsub(/[()]/, " ", text)
          $0 = text
          $1 = $1
          print folder, $0
          open = 0
        }
      }' "$file"
  done
}

declare -A area_of_folder=()   # folder -> area
declare -A libs=()             # area or part -> what it links, " a b c "
declare -A part_area=()        # part -> area
declare -A part_of_file=()     # src-relative file -> part
areas=()

# A call's words after `keyword` up to the next upper-case keyword.
after() {
  local keyword=$1 on=0 word out=""
  shift
  for word in "$@"; do
    if [ "$word" = "$keyword" ]; then on=1; continue; fi
    [[ "$word" =~ ^[A-Z_]+$ ]] && on=0
    [ "$on" -eq 1 ] && out+=" $word"
  done
  echo "$out"
}

while read -r folder fn name rest; do
  # shellcheck disable=SC2086
  case "$fn" in
    brevix_area)
      area_of_folder[$folder]=$name
      areas+=("$name")
      libs[$name]+=" $(after LIBS $rest) $(after PARTS $rest) "
      ;;
    brevix_part)
      part_area[$name]=$folder
      libs[$name]+=" $(after LIBS $rest) "
      for f in $(after FILES $rest); do part_of_file[$folder/$f]=$name; done
      ;;
    target_link_libraries)
      words=" $rest "
      for kw in PUBLIC PRIVATE INTERFACE; do words=${words// $kw / }; done
      libs[$name]+=" $words "
      ;;
  esac
done < <(calls)

# A part's folder is named by its area's folder; a part belongs to that area.
for part in "${!part_area[@]}"; do part_area[$part]=${area_of_folder[${part_area[$part]}]}; done

is_area() { [[ " ${areas[*]} " == *" $1 "* ]]; }

# The areas an area or part links directly, through its parts too.
declare -A uses=()
for area in "${areas[@]}"; do
  list=""
  for lib in ${libs[$area]}; do
    if is_area "$lib"; then
      list+=" $lib"
    elif [ -n "${part_area[$lib]:-}" ]; then
      for sub in ${libs[$lib]}; do is_area "$sub" && list+=" $sub"; done
    fi
  done
  uses[$area]="$list "
done

# Every area an area reaches through its links.
declare -A reach=()
reach_of() {
  local area=$1 seen=" " todo=("${uses[$1]}") next used
  while [ "${#todo[@]}" -gt 0 ]; do
    next=${todo[0]}
    todo=("${todo[@]:1}")
    for used in $next; do
      [[ "$seen" == *" $used "* ]] && continue
      seen+="$used "
      todo+=("${uses[$used]}")
    done
  done
  echo "$seen"
}
for area in "${areas[@]}"; do reach[$area]=$(reach_of "$area"); done

status=0
declare -A folder_of=()
for folder in "${!area_of_folder[@]}"; do folder_of[${area_of_folder[$folder]}]=$folder; done
in_loop() { [[ "${reach[$1]}" == *" $1 "* ]]; }
for area in "${areas[@]}"; do
  if in_loop "$area"; then
    echo "src/${folder_of[$area]}/CMakeLists.txt: $area links an area that links it back: the areas have no order"
    status=1
  fi
done

for folder in "${!area_of_folder[@]}"; do
  area=${area_of_folder[$folder]}
  while IFS=: read -r file line used; do
    used_area=${area_of_folder[$used]:-}
    [ -z "$used_area" ] || [ "$used_area" = "$area" ] && continue
    part=${part_of_file[$file]:-}
    if [ -n "$part" ]; then declared=" ${libs[$part]} "; owner="$part (a part of $area)"; else declared=" ${libs[$area]} "; owner=$area; fi
    if ! in_loop "$area" && [[ "${reach[$used_area]}" == *" $area "* ]]; then
      echo "src/$file:$line: $area includes a header of $used_area, an area above it"
      status=1
    elif [[ "$declared" != *" $used_area "* ]]; then
      echo "src/$file:$line: $owner includes $used_area without linking it in src/$folder/CMakeLists.txt"
      status=1
    fi
  done < <(grep -n -o '^#include "[a-z]*/' "$folder"/*.cpp "$folder"/*.h 2>/dev/null |
             sed 's|^\([^:]*\):\([0-9]*\):#include "\([a-z]*\)/$|\1:\2:\3|')
done

# Where Qt Widgets come in: the areas that link them (or Qt Gui) themselves, and of those the ones
# that reach no other such area.
links_widgets() {
  local lib
  for lib in ${libs[$1]}; do
    [[ "$lib" =~ ^Qt6::(Widgets|Gui)$ ]] && return 0
    [ -n "${part_area[$lib]:-}" ] && [[ " ${libs[$lib]} " =~ \ Qt6::(Widgets|Gui)\  ]] && return 0
  done
  return 1
}
widgets=()
for area in "${areas[@]}"; do links_widgets "$area" && widgets+=("$area"); done
entries=()
for area in "${widgets[@]}"; do
  lowest=1
  for other in "${widgets[@]}"; do [[ "${reach[$area]}" == *" $other "* ]] && lowest=0; done
  [ "$lowest" -eq 1 ] && entries+=("$area")
done
if [ "${#entries[@]}" -gt 1 ]; then
  echo "src/*/CMakeLists.txt: Qt Widgets come in at ${entries[*]}: each links them without the others; an area that links them uses the one area where they come in"
  status=1
fi

if [ "$status" -eq 0 ]; then
  without=()
  for area in "${areas[@]}"; do
    with=0
    for entry in "${entries[@]}"; do
      [ "$area" = "$entry" ] || [[ "${reach[$area]}" == *" $entry "* ]] && with=1
    done
    [ "$with" -eq 0 ] && without+=("$area")
  done
  # Lowest first: an area reaches fewer areas than every area above it.
  by_depth() { local a; for a in "$@"; do echo "$(wc -w <<<"${reach[$a]}") $a"; done | sort -k1,1n -k2 | cut -d' ' -f2 | xargs; }
  echo "layers: every area includes only the areas it links, and the links run one way (lowest first: $(by_depth "${areas[@]}"))"
  echo "layers: Qt Widgets come in at ${entries[*]}; without widgets: $(by_depth "${without[@]}")"
fi
exit "$status"
