#!/bin/sh
# The folders of src/ are layers, lowest first; a file includes only from its
# own layer and the ones below. An include that must reach up says why on its
# line with "layer-exception:". Prints each upward include; fails if any.
# Usage: scripts/checkLayers.sh [SRC_DIR]
src=${1:-"$(dirname "$0")/../src"}
layers="engine lib base classes components scenes app"
rank() {
  i=0
  for l in $layers; do
    [ "$l" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}
bad=0
for from in $layers; do
  [ -d "$src/$from" ] || continue
  r=$(rank "$from")
  out=$(grep -rnE '^#include "[a-zA-Z]+/' "$src/$from" --include='*.h' --include='*.cpp' | grep -v 'layer-exception:' |
    while IFS= read -r line; do
      to=$(printf '%s\n' "$line" | sed -E 's/.*#include "([a-zA-Z]+)\/.*/\1/')
      t=$(rank "$to")
      [ "$t" -gt "$r" ] && printf '%s\n' "${line#"$src"/}"
    done)
  if [ -n "$out" ]; then
    printf '%s\n' "$out"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "layers: no upward include"
exit $bad
