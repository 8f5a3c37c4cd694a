#pragma once
// One version's data key and IV: wrapped as read from Pool/vkey.db, or plain
// once a key holder has unwrapped them.

#include <string>

struct VKeyPair {
    std::string key;
    std::string iv;     // empty: the version uses the target's legacy IV
    std::string extra;  // carried along unread; nothing on the restore road fills it

    void clear()
    {
        key.clear();
        iv.clear();
        extra.clear();
    }
    bool empty() const { return key.empty(); }
};
