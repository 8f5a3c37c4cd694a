#pragma once
// The client's capability mask and its message form. The mask uses bits 0 to
// 36; the message has 37 optional bool fields whose positions follow the
// bits with a few swaps, one field always set, and no field for bit 30.

#include <cstdint>

class Capabilities {
public:
    static constexpr int kFieldCount = 37;

    // Positions outside 0 to 36 read as absent and false and are not stored.
    bool has(int position) const;
    bool get(int position) const;
    void set(int position, bool value);
    void clear();

private:
    uint64_t present_ = 0;
    uint64_t values_ = 0;
};

// Every bit 0 to 36 but bit 30.
int64_t GetCapabilities();

namespace Protocol {

// Sets the field of every set bit (others are left as they are) and always the
// field at position 26.
void FillInCapabilities(int64_t mask, Capabilities& caps);
// ORs the bit of every present and true field into `mask`; clears nothing.
void LoadCapabilities(const Capabilities& caps, int64_t& mask);

}  // namespace Protocol
