#!/bin/sh
# Runs a fuzz target for a bounded time: run.sh FUZZER SEEDS WORKDIR SECONDS [DICT]
# New inputs go to WORKDIR (the checked-in seeds stay as they are); a crash, leak, hang or
# memory blow-up fails the run and leaves the input in WORKDIR as crash-*/leak-*/timeout-*/oom-*.
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4 dict=${5:-}
mkdir -p "$work"
set -- -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$work/"
if [ -n "$dict" ]; then set -- "$@" -dict="$dict"; fi
exec "$fuzzer" "$@" "$work" "$seeds"
