#pragma once
// Signal hooks: install a handler, or change the flags of a signal's current
// action. The helper channel drops SA_RESTART from SIGTERM around its I/O so
// that the SIGTERM of a cancel interrupts a blocked read or write.

#include <signal.h>

namespace OVRE {
namespace Backup {

// Unblocks `sig` in the calling thread (for sig <= 32) and installs `handler`
// with an empty mask and SA_RESTART.
bool signalHandlerSet(int sig, void (*handler)(int));
// Installs the current action again with its flags replaced by `flags`.
bool signalHandlerSetFlags(int sig, int flags);
// The same with the old flags OR `flags`; `oldFlags` gets the flags before.
bool signalHandlerAddFlags(int sig, int flags, int& oldFlags);
// The same with the old flags AND NOT `flags`; `oldFlags` gets the flags before.
bool signalHandlerRemoveFlags(int sig, int flags, int& oldFlags);
// Whether a signal caught with SA_SIGINFO was sent by this process itself
// (raise, or kill of its own pid) rather than by another process or the
// kernel. Async-signal-safe.
bool signalFromThisProcess(const siginfo_t* info);

}  // namespace Backup
}  // namespace OVRE
