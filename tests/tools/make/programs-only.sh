#!/usr/bin/env bash
# `make play`, `make services` and `make screens` build the programs they run and nothing else: each
# names its targets, and none of those needs a test program or the benchmarks.
# Usage: programs-only.sh <source dir> <a configured build tree>
set -euo pipefail
source_dir=$1 build_dir=$2
status=0
for goal in play services screens; do
    builds=$(make -n -C "$source_dir" "$goal" | grep -E 'cmake --build' || true)
    if [[ -z $builds ]] || grep -qv -- '--target' <<<"$builds"; then
        echo "make $goal builds more than its programs: ${builds:-no build command}"
        status=1
        continue
    fi
    targets=$(sed -E 's/.*--target //' <<<"$builds")
    # shellcheck disable=SC2086  # one word per target
    if ! inputs=$(ninja -C "$build_dir" -t inputs $targets); then
        echo "make $goal names targets the build tree does not have: $targets"
        status=1
    elif extra=$(grep -E '(^|/)(tests|bench)/' <<<"$inputs"); then
        echo "make $goal ($targets) builds tests or benchmarks:"
        head -5 <<<"$extra"
        status=1
    fi
done
exit $status
