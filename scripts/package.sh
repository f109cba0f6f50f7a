#!/usr/bin/env bash
# Builds the Debian packages of Jyx: the set-up (Debian packages, configure,
# build), then CPack. The .deb files land in build/packages. Arguments go to
# cpack, for example -D CPACK_PACKAGE_VERSION=2.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${JYX_BUILD_DIR:-$root/build}
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" "$@"
ls -1 "$build"/packages/*.deb
