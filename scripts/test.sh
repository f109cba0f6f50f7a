#!/usr/bin/env bash
# Set-up, build, then every test (beside a throw-away PostgreSQL cluster for
# the record server's database tests), the packages, and a short run of each
# fuzz harness (built with clang in build-fuzz when clang++ is installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
"$root/scripts/setup.sh"
(cd "${JYX_BUILD_DIR:-$root/build}" &&
  "$root/scripts/with-postgres.sh" ctest --output-on-failure --parallel "$(nproc)")
# The Debian packages: contents, lintian, and install, upgrade, remove and
# purge in a fresh Debian 12 root (scripts/test-package.sh).
"$root/scripts/test-package.sh"
# The parsers of outside input under libFuzzer; a crash fails the run.
"$root/scripts/fuzz.sh"
