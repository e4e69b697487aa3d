#!/usr/bin/env bash
# scripts/check-layers on a small tree per case: a daemon/ of three ordered folders
# (folders/ < store/ < server/), a header at daemon/'s top and one of foundation/ that lead
# to server/, and one file added by the case. Every way of writing an include that reaches
# up is named with its file and line (through the header it passes, when it passes one),
# includes that stay level or go down pass, whatever their spelling.
#   check_layers_test.sh <scripts/check-layers> <work folder>
set -euo pipefail
check_layers=$1
work=$2
rm -rf -- "$work"
base="$work/base"
mkdir -p "$base/scripts" "$base/daemon/folders" "$base/daemon/store" "$base/daemon/server" \
  "$base/foundation"
cp -- "$check_layers" "$base/scripts/check-layers"
printf '%s\n' '# Daemon' '' '**Bottom to top:** `folders/` < `store/` < `server/` < `main.cpp`' \
  >"$base/daemon/README.md"
echo '#pragma once' >"$base/daemon/folders/f.h"
echo '#include "daemon/folders/f.h"' >"$base/daemon/store/st.h"
echo '#pragma once' >"$base/daemon/server/s.h"
echo '#include "daemon/server/s.h"' >"$base/daemon/main.cpp"
echo '#include "daemon/server/s.h"' >"$base/daemon/top.h"
printf '%s\n' '#include <vector>' '#include <daemon/top.h>' >"$base/foundation/seam.h"
ln -s ../server/s.h "$base/daemon/folders/alias.h"

summary="check-layers: a folder of daemon/ includes only the folders below it in the order of daemon/README.md"
up="reaches up from folders/ into server/"
through_top="through daemon/top.h, which leads to daemon/server/s.h"
# label | file the case adds | its one line | the report ("" when the tree passes)
cases=(
  "plain|daemon/folders/a.cpp|#include \"daemon/server/s.h\"|daemon/folders/a.cpp:1: #include \"daemon/server/s.h\" $up"
  "with a comment|daemon/folders/a.h|#include \"daemon/server/s.h\" // for S|daemon/folders/a.h:1: #include \"daemon/server/s.h\" // for S $up"
  "beside the file|daemon/folders/a.cpp|#include \"../server/s.h\"|daemon/folders/a.cpp:1: #include \"../server/s.h\" (daemon/server/s.h) $up"
  "dot dot on the path|daemon/folders/a.cpp|#include \"daemon/folders/../server/s.h\"|daemon/folders/a.cpp:1: #include \"daemon/folders/../server/s.h\" (daemon/server/s.h) $up"
  "angle brackets|daemon/folders/a.cpp|#include <daemon/server/s.h>|daemon/folders/a.cpp:1: #include <daemon/server/s.h> $up"
  "indented|daemon/folders/a.cpp|    #include \"daemon/server/s.h\"|daemon/folders/a.cpp:1: #include \"daemon/server/s.h\" $up"
  "space after the hash|daemon/folders/a.cpp|#  include \"daemon/server/s.h\"|daemon/folders/a.cpp:1: #  include \"daemon/server/s.h\" $up"
  "tab before the name|daemon/folders/a.cpp|#include	\"daemon/server/s.h\"|daemon/folders/a.cpp:1: #include	\"daemon/server/s.h\" $up"
  "no space before the name|daemon/folders/a.cpp|#include<daemon/server/s.h>|daemon/folders/a.cpp:1: #include<daemon/server/s.h> $up"
  "a linked header|daemon/folders/a.cpp|#include \"alias.h\"|daemon/folders/a.cpp:1: #include \"alias.h\" (daemon/server/s.h) $up"
  "a header at daemon's top|daemon/folders/a.cpp|#include \"daemon/top.h\"|daemon/folders/a.cpp:1: #include \"daemon/top.h\" $up $through_top"
  "a header outside daemon|daemon/store/a.cpp|#include \"foundation/seam.h\"|daemon/store/a.cpp:1: #include \"foundation/seam.h\" reaches up from store/ into server/ through foundation/seam.h, which leads to daemon/server/s.h"
  "a macro|daemon/folders/a.cpp|#include THE_HEADER|daemon/folders/a.cpp:1: #include THE_HEADER: which file this includes cannot be told"
  "a folder out of the order|daemon/extra/a.cpp|#include \"daemon/folders/f.h\"|daemon/extra/ has no place in the order of daemon/README.md"
  "down, every way|daemon/server/a.cpp|  #  include <daemon/store/st.h>|"
  "down beside the file|daemon/store/a.cpp|#include \"../folders/f.h\"|"
  "the same folder|daemon/folders/a.cpp|#include \"f.h\"|"
  "a system header|daemon/folders/a.cpp|#include <string>|"
  "the top from the top|daemon/server/a.cpp|#include \"daemon/top.h\"|"
)

failures=0
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r label file content report <<<"$entry"
  tree="$work/case $((++n))"
  cp -a -- "$base" "$tree"
  mkdir -p -- "$(dirname -- "$tree/$file")"
  printf '%s\n' "$content" >"$tree/$file"
  git -C "$tree" init -q
  git -C "$tree" add -A
  status=0
  out="$("$tree/scripts/check-layers" 2>&1)" || status=$?
  expected=""
  expected_status=0
  if [ -n "$report" ]; then
    expected="check-layers: $report"$'\n'"$summary"
    expected_status=1
  fi
  if [ "$out" != "$expected" ] || [ "$status" -ne "$expected_status" ]; then
    printf 'FAILED: %s\n  expected (exit %d):\n%s\n  got (exit %d):\n%s\n' "$label" \
      "$expected_status" "$expected" "$status" "$out"
    failures=$((failures + 1))
  fi
done
echo "$n cases, $failures failed"
[ "$failures" -eq 0 ]
