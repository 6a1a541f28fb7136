#!/usr/bin/env bash
# Sets up, builds and runs every test (the dev preset: Debug, warnings as errors).
#   scripts/test.sh [PRESET]     dev (default), clang, asan or nogui
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
case "$preset" in
nogui | clang) scripts/setup.sh "--$preset" ;;
*) scripts/setup.sh ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$jobs"
