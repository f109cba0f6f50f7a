#!/usr/bin/env bash
# Set-up, build, then every test (beside a throw-away PostgreSQL cluster for
# the record server's database tests), the packages, and a short run of each
# fuzz harness (built with clang in build-fuzz when clang++ is installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${JYX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --tests
# The package test's fresh Debian root is a download: as root, it is fetched
# while the program builds and its tests run (a failure here only means the
# package test makes it itself).
prepare=""
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$build/package-test"
  "$root/scripts/test-package.sh" --prepare-root >"$build/package-test/prepare.log" 2>&1 &
  prepare=$!
fi
"$root/scripts/setup.sh"
(cd "$build" &&
  "$root/scripts/with-postgres.sh" ctest --output-on-failure --parallel "$(nproc)")
if [ -n "$prepare" ] && ! wait "$prepare"; then
  echo "test.sh: the fresh Debian root was not prepared ahead:" >&2
  tail -n 20 "$build/package-test/prepare.log" >&2
fi
# The Debian packages: contents, lintian, and install, upgrade, remove and
# purge in a fresh Debian 12 root (scripts/test-package.sh).
"$root/scripts/test-package.sh"
# The parsers of outside input under libFuzzer; a crash fails the run.
"$root/scripts/fuzz.sh"
