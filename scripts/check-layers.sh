#!/usr/bin/env bash
# Keeps the areas of src/ layered: each area may include headers of the areas below it only, and
# declares each area it includes in its brevix_area(... LIBS ...) line. Prints every offence and
# fails when there is one. The order, lowest first:
areas=(platform db messages corrections controls datepicker window startup)
# The areas below the widgets: none of them links Qt Widgets (so none can include a widget header,
# whose folder only that link adds).
no_widgets=(platform db messages corrections)
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  local i
  for i in "${!areas[@]}"; do [ "${areas[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

status=0
for area in "${areas[@]}"; do
  own=$(rank "$area")
  libs=" $(sed -n 's/^brevix_area([a-z]* LIBS \(.*\))$/\1/p' "$area/CMakeLists.txt") "
  while IFS=: read -r file line used; do
    [ "$used" = "$area" ] && continue
    other=$(rank "$used")
    [ "$other" -lt 0 ] && continue
    if [ "$other" -gt "$own" ]; then
      echo "src/$file:$line: $area includes a header of $used, an area above it"
      status=1
    elif [[ "$libs" != *" $used "* ]]; then
      echo "src/$file:$line: $area includes $used without declaring it in $area/CMakeLists.txt"
      status=1
    fi
  done < <(grep -n -o '^#include "[a-z]*/' "$area"/*.cpp "$area"/*.h 2>/dev/null |
             sed 's|^\([^:]*\):\([0-9]*\):#include "\([a-z]*\)/$|\1:\2:\3|')
done
for area in "${no_widgets[@]}"; do
  if grep -q 'Qt6::Widgets' "$area/CMakeLists.txt"; then
    echo "src/$area/CMakeLists.txt: $area links Qt Widgets"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "layers: every area includes only the areas below it, each declared; no widgets below controls"
exit "$status"
