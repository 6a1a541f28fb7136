#!/usr/bin/env bash
# Sets up, builds (release preset) and starts Quillbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release
cmake --build --preset release -j "$jobs" --target quillbox
exec build/release/src/gui/quillbox "$@"
