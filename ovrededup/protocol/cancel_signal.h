#pragma once
// Cancel of a restore is a process-wide SIGTERM. One handler stays installed for
// the program's whole life: it only records that a cancel is pending and wakes
// any loop that listens through a pipe. The restore phase that runs consumes the
// cancel through its signal event (EventHelper::AddSignalEvent); a SIGTERM that
// arrives between phases waits for the next one and never ends the program.
// SIGPIPE is ignored: a broken connection is reported by the write that met it.

namespace Protocol {
namespace CancelSignal {

// Installs the SIGTERM handler and ignores SIGPIPE; idempotent and thread-safe.
// The program calls it at start; every event loop wrapper calls it too.
bool install();

// The pipe end that turns readable when a SIGTERM arrives; -1 before install().
int wakeFd();

// True when a SIGTERM arrived that no phase has consumed yet.
bool isPending();

// Consumes the pending cancel; true when there was one.
bool takePending();

// Forgets a pending cancel, for the start of a new copy that must not inherit
// the cancel of an earlier one.
void clearPending();

// Empties the wake pipe without consuming the cancel.
void drainWake();

}  // namespace CancelSignal
}  // namespace Protocol
