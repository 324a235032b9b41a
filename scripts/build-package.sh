#!/usr/bin/env bash
# Builds the Debian package zelmora_<version>_<arch>.deb into the top folder of
# the tree: installs what is missing, builds the two programs and their man
# pages in build-package/ (no tests, no benchmarks) and runs cpack. Install it
# with: apt-get install ./zelmora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build-package -DZELMORA_PACKAGE=ON -DZELMORA_BUILD_TESTS=OFF -DZELMORA_BUILD_BENCH=OFF
desktop-file-validate packaging/zelmora.desktop
rm -f zelmora_*.deb build-package/zelmora_*.deb
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/zelmora_*.deb)
mv -f "$package" .
echo "Built $(basename "$package")"
