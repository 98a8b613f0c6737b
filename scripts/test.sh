#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test.sh [--sanitize] -- installs what is missing, builds, and runs the whole test suite
# inside a network namespace of its own: loopback up with a broadcast route on it, so a
# lobby hears its own broadcasts and no datagram can leave the machine. Multi-host tests
# make their own namespace hosts inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-asan

inner='
set -e
ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1
mkdir -p /run/netns && mount -t tmpfs quellrun-netns /run/netns
export QUELLRUN_NETNS=1 QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
if [ "$1" = build-asan ]; then
  # The software GL driver that the windows under Xvfb load is unloaded when the program
  # ends, and what its one-time set-up still holds then looks leaked, under no name a
  # suppression could match. Loaded from the start, it stays to the end.
  for dri in /usr/lib/*/dri/swrast_dri.so; do
    if [ -e "$dri" ]; then export LD_PRELOAD="$dri" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"; fi
  done
fi
ctest --test-dir "$1" --output-on-failure -j "$(nproc)"
'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net --mount --propagation private -- bash -c "$inner" bash "$dir"
else
  exec unshare --map-root-user --net --mount --propagation private -- bash -c "$inner" bash "$dir"
fi
