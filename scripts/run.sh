#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run.sh -- installs what is missing, builds, and starts the lobby from the repository
# root, where the shipped maps/ are found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/app/quellrun "$@"
