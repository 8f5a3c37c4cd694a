#pragma once
// Cancel of a restore is a process-wide SIGTERM. One handler stays installed for
// the program's whole life: it only records that a cancel is pending and wakes
// any loop that listens through a pipe. The restore phase that runs consumes the
// cancel through its signal event (EventHelper::AddSignalEvent); a SIGTERM that
// arrives between phases waits for the next one and never ends the program.
// SIGPIPE is ignored: a broken connection is reported by the write that met it.
//
// A program that ends when another process sends it SIGTERM (the desktop
// program: `kill`, the end of the desktop session), or on Ctrl-C (SIGINT) and
// the terminal's hang-up (SIGHUP), says so with endOnOutsideSignals. The same
// handler then takes SIGINT and SIGHUP too, for the program's whole life: an
// event loop no longer takes them, and any of the three from outside ends the
// program and cancels whatever copy runs, and every one after it, while the
// program winds down. A signal the process raises itself stays a cancel only.
// Until then, and in the worker, a SIGTERM from anyone is a cancel, and
// SIGINT and SIGHUP are left to the event loops.

namespace Protocol {
namespace CancelSignal {

// Installs the SIGTERM handler and ignores SIGPIPE; idempotent and thread-safe.
// The program calls it at start; every event loop wrapper calls it too.
bool install();

// The pipe end that turns readable when a SIGTERM arrives; -1 before install().
int wakeFd();

// True when a SIGTERM arrived that no phase has consumed yet, or the program ends.
bool isPending();

// Consumes the pending cancel; true when there was one, and always once the program ends.
bool takePending();

// Forgets a pending cancel, for the start of a new copy that must not inherit
// the cancel of an earlier one. The end of the program is not forgotten.
void clearPending();

// From now on a SIGTERM, SIGINT or SIGHUP sent from outside the process
// writes a byte to `fd` and ends the program (ending() turns true); a SIGTERM
// that came earlier does so at once. -1 stops the writes and gives SIGINT and
// SIGHUP back their default actions.
void endOnOutsideSignals(int fd);

// Whether the handler above takes `signum`, so that an event loop must leave
// it alone and learn of it through wakeFd().
bool takes(int signum);

// Whether a SIGTERM of another process has asked the program to end.
bool ending();

// Empties the wake pipe without consuming the cancel.
void drainWake();

}  // namespace CancelSignal
}  // namespace Protocol
