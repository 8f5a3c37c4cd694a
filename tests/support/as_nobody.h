#pragma once
// Runs a piece of a test as a plain user: CI runs tests as root, and root
// passes every permission check that a test may be about.

#include <sys/types.h>

#include <functional>
#include <string>

namespace TestSupport {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// Forks; the child drops to uid and gid 65534 (when it is root), runs `body`
// and hands back what `body` returns. An empty text means success, anything
// else is a failure message for the test to report; a child that dies or
// cannot drop its rights yields a message too.
std::string runAsNobody(const std::function<std::string()>& body);

// Gives `path` to uid and gid 65534 when the test runs as root, so the child
// of runAsNobody can work in it.
void handToNobody(const std::string& path);

}  // namespace TestSupport
