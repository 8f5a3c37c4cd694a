#!/usr/bin/env bash
# Builds the session tests with ThreadSanitizer (OVRE_SANITIZE_THREAD=ON) into
# a build folder of their own and runs the local restore tests, whose small
# files are read and written by helper threads, and the restore floor's tests
# of the writer pool and the entry reads. Any race report fails the run.
# Then starts helper processes from several threads at once, many times over.
# OVRE_TSAN_BUILD_DIR names the folder (default build-tsan/), OVRE_JOBS the
# build parallelism (default nproc), OVRE_TSAN_REPEAT the rounds of the helper
# start tests (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_TSAN_BUILD_DIR:-$top/build-tsan}
jobs=${OVRE_JOBS:-$(nproc)}

export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1

if [ ! -f "$build/build.ninja" ]; then
  # -O1 with line tables only: a third less compile time, traces keep file:line.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DOVRE_SANITIZE_THREAD=ON
fi
chmod 0700 "$build"  # as the other builds: tests must not lean on reaching it
cmake --build "$build" -j "$jobs" --target session_tests restore_tests base_tests backup_tests

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cd "$build/tests"
OVRE_LOGFILE=$build/tests/session_tests.log ./session_tests --gtest_filter='LocalRestore*'
OVRE_LOGFILE=$build/tests/restore_tests.log ./restore_tests \
  --gtest_filter='RestoreWriterPool*:EntryRead*:EntryDamage*:PlacedReadPlan*:ChunkVerify*'
OVRE_LOGFILE=$build/tests/base_tests.log ./base_tests --gtest_filter='SubProcess.ConcurrentStarts*' \
  --gtest_repeat=${OVRE_TSAN_REPEAT:-5}
OVRE_LOGFILE=$build/tests/backup_tests.log ./backup_tests \
  --gtest_filter='AgentClient.HelpersStartedFromSeveralThreads*:AgentClient.Cancel*:AgentClientDispatcher.Cancel*' \
  --gtest_repeat=${OVRE_TSAN_REPEAT:-5}
