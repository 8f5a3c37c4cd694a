#pragma once
// The protocol-buffer library logs through a handler of its own; this routes
// its error lines (a message missing required fields, invalid UTF-8 in a
// string field) into our log and drops its informational ones.

namespace Protocol {

// Safe to call any number of times, from any thread.
void InstallProtobufLogHandler();

}  // namespace Protocol
