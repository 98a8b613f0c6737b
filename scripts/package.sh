#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# package.sh -- installs what building needs, builds Quellrun in Release for /usr and makes
# its Debian package, build-package/quellrun_<version>_<arch>.deb. Install it with
#   sudo apt-get install ./build-package/quellrun_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUELLRUN_TESTS=OFF -DQUELLRUN_BENCH=OFF >/dev/null
cmake --build build-package --target quellrun
(cd build-package && cpack)
ls build-package/quellrun_*.deb
