#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and converts the bundled sample help file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quillmere example_chm
build/src/cli/quillmere info build/examples/quillmere.chm
build/src/cli/quillmere convert build/examples/quillmere.chm -o out/quillmere-guide.docx
