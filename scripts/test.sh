#!/usr/bin/env bash
# Sets up, builds and runs every test (the dev preset: Debug, warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
if [ "$preset" = nogui ]; then scripts/setup.sh --nogui; else scripts/setup.sh; fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$jobs"
