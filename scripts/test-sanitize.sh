#!/usr/bin/env bash
# The tests again in a build with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (cmake -DJYX_SANITIZE=ON), in a build folder of
# its own and without the benchmarks, beside a throw-away PostgreSQL cluster
# of their own as in scripts/test.sh. Any memory fault, leak or undefined
# behaviour fails the test it happens in. Expects scripts/test.sh (or
# install-deps.sh --tests) to have run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${JYX_SANITIZE_BUILD_DIR:-$root/build-sanitize}
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# -O0 with line tables only: the quickest build that still gives readable stacks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DJYX_SANITIZE=ON -DJYX_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
"$root/scripts/with-postgres.sh" ctest --output-on-failure --parallel "$(nproc)"
