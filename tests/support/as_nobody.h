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

// The same, but the child stays root and only loses the right to give an item
// another owner (CAP_CHOWN), as on a share that refuses a change of owner.
// Without root the child runs `body` unchanged.
std::string runAsRootWithoutChown(const std::function<std::string()>& body);

// While it lives, the whole process, every thread of it, acts as uid and gid
// 65534 when the test runs as root: for a test that cannot fork, such as one
// of a window with its threads. The real ids stay root, so the rights come
// back when it goes.
class ActingAsNobody {
public:
    ActingAsNobody();
    ~ActingAsNobody();
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

    // False when the ids could not be changed.
    bool ok() const { return ok_; }

private:
    bool wasRoot_ = false;
    bool ok_ = true;
};

// Gives `path` to uid and gid 65534 when the test runs as root, so the child
// of runAsNobody can work in it.
void handToNobody(const std::string& path);

}  // namespace TestSupport
