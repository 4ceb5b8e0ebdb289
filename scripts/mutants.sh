#!/usr/bin/env bash
# Mutation check: puts each small fault of a list into a copy of the tree, one
# at a time, builds it incrementally in one reused build folder and runs the
# tests of the fault's area. A fault that no test notices is "missed".
#
#   scripts/mutants.sh                 every fault of scripts/mutants.txt
#   scripts/mutants.sh racing snack    only the faults whose name or area matches
#   scripts/mutants.sh --all ...       the whole suite for each fault, not its area's tests
#   scripts/mutants.sh --list FILE     another list
#
# The copy and its build live in $MUTANTS_WORK (a folder of the system's
# temporary folder by default) and are kept between runs, so a second run
# builds only what changed. WOBBET_JOBS caps the build and test parallelism.
#
# A list line: area | name | file | perl substitution | ctest pattern
# The substitution runs with `perl -0pi -e`, so it may span lines; a line
# starting with # is a comment.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

list=scripts/mutants.txt
whole=0
filters=()
while [ $# -gt 0 ]; do
  case "$1" in
    --all) whole=1 ;;
    --list) list=$2; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) filters+=("$1") ;;
  esac
  shift
done

jobs=${WOBBET_JOBS:-4}
work=${MUTANTS_WORK:-${TMPDIR:-/tmp}/wobbet-mutants}
tree=$work/tree
build=$work/build
report=$work/report.txt
mkdir -p "$tree" "$build"

# The tree as it is now, uncommitted changes included. Only files whose
# content differs are copied, and they get the time of the copy, so the build
# stays incremental and never misses a change.
sync_tree() {
  local rel
  while IFS= read -r -d '' rel; do
    rel=${rel#./}
    if ! cmp -s "$repo/$rel" "$tree/$rel"; then
      mkdir -p "$(dirname "$tree/$rel")"
      cp "$repo/$rel" "$tree/$rel"
    fi
  done < <(cd "$repo" && find . \( -path './build*' -o -path ./.git -o -path ./screens \) -prune -o -type f -print0)
}
sync_tree

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
say() { printf '%s\n' "$*" | tee -a "$report"; }
: >"$report"

configure() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$tree" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DWOBBET_SANITIZE=OFF \
      -DWOBBET_BENCH=OFF >/dev/null
  fi
}
# The first build makes everything, the demo content of the scripted walks
# included; after a fault only the library and the programs are relinked
# (the walks' content does not depend on the fault).
build_all() { cmake --build "$build" -j "$jobs" --target wobbet_tests wobbet_tests_pro >"$work/build.log" 2>&1; }
build_tests() {
  # Each target's own step (its header scan, then its build) in the order of
  # their dependencies, without the walks' content.
  local t
  for t in wobbet_core wobbet_free wobbet_pro wobbet_demo wobbet_test_support wobbet_tests wobbet_tests_pro wobbet wobbet-pro; do
    make -C "$build" -f "CMakeFiles/$t.dir/build.make" "CMakeFiles/$t.dir/depend" >>"$work/build.log" 2>&1 &&
      make -C "$build" -j "$jobs" -f "CMakeFiles/$t.dir/build.make" "CMakeFiles/$t.dir/build" \
        >>"$work/build.log" 2>&1 || return 1
  done
}
run_tests() {
  local pattern=$1
  local args=(--test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure)
  [ "$whole" = 1 ] || args+=(-R "$pattern")
  ctest "${args[@]}" >"$work/ctest.log" 2>&1
}

wanted() {
  [ ${#filters[@]} -eq 0 ] && return 0
  local f
  for f in "${filters[@]}"; do
    case "$1 $2" in *"$f"*) return 0 ;; esac
  done
  return 1
}

configure
say "Building the unchanged tree..."
if [ -f "$build/walk-demo/.stamp" ]; then
  # Later runs: the file lists again (tests may have been added), then the programs.
  cmake -S "$tree" -B "$build" >/dev/null && : >"$work/build.log" && build_tests
else
  build_all
fi || {
  say "The unchanged tree does not build: see $work/build.log"
  exit 2
}

# The tests of the chosen faults on the unchanged tree: one that fails here
# already tells nothing about a fault.
failing_tests() { grep -E '^\s*[0-9]+ - ' "$work/ctest.log" | sed -E 's/^\s*[0-9]+ - ([^ ]+).*/\1/' | sort -u; }
patterns=()
while IFS='|' read -r area name file expr pattern || [ -n "$area" ]; do
  case "$area" in ''|'#'*) continue ;; esac
  wanted "$(echo "$area" | xargs)" "$(echo "$name" | xargs)" && patterns+=("$(echo "$pattern" | xargs)")
done <"$list"
: >"$work/baseline-failing.txt"
if [ ${#patterns[@]} -gt 0 ]; then
  union=$(IFS='|'; echo "${patterns[*]}")
  if ! run_tests "$union"; then
    failing_tests >"$work/baseline-failing.txt"
    say "failing on the unchanged tree (not counted): $(paste -sd, - <"$work/baseline-failing.txt")"
  fi
fi

caught=0 missed=0 broken=0 skipped=0
missedNames=()
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in ''|'#'*) continue ;; esac
  IFS='|' read -r area name file expr pattern <<<"$line"
  area=$(echo "$area" | xargs) name=$(echo "$name" | xargs) file=$(echo "$file" | xargs)
  pattern=$(echo "$pattern" | xargs) expr=$(echo "$expr" | sed -e 's/^ *//' -e 's/ *$//')
  wanted "$area" "$name" || continue
  target=$tree/$file
  if [ ! -f "$target" ]; then
    say "skipped  [$area] $name: no file $file"
    skipped=$((skipped + 1))
    continue
  fi
  cp -p "$target" "$work/original"
  if ! perl -0pi -e "$expr" "$target"; then
    cp -p "$work/original" "$target"
    say "skipped  [$area] $name: the substitution does not parse"
    skipped=$((skipped + 1))
    continue
  fi
  if cmp -s "$target" "$work/original"; then
    say "skipped  [$area] $name: the change does not apply to $file"
    skipped=$((skipped + 1))
    continue
  fi
  : >"$work/build.log"
  if ! build_tests; then
    say "broken   [$area] $name: does not build"
    broken=$((broken + 1))
  elif run_tests "$pattern" ||
    [ -z "$(failing_tests | comm -23 - "$work/baseline-failing.txt")" ]; then
    say "missed   [$area] $name"
    missed=$((missed + 1))
    missedNames+=("$name")
  else
    failing=$(failing_tests | comm -23 - "$work/baseline-failing.txt" | head -3 | paste -sd, -)
    say "caught   [$area] $name ($failing)"
    caught=$((caught + 1))
  fi
  # Back to the unchanged file, newer than the build's objects so it is rebuilt.
  cp "$work/original" "$target"
  touch "$target"
done <"$list"

say ""
say "$caught caught, $missed missed, $broken did not build, $skipped skipped"
[ ${#missedNames[@]} -eq 0 ] || say "missed: ${missedNames[*]}"
# Leave the build matching the unchanged tree for the next run.
: >"$work/build.log"
build_tests || true
