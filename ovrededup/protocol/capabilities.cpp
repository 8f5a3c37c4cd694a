/*
 * Converts the client's 37-bit capability mask to and from the message form. Capabilities models
 * that form with two 64-bit words: one marks which positions are present, the other holds their
 * values. positionOfBit gives the bit-to-field mapping used in both directions. FillInCapabilities
 * also sets field 26, which no bit maps to, so LoadCapabilities never reads it back.
 */
#include "ovrededup/protocol/capabilities.h"

namespace {

// The loops cover bits 0 to 36 only; higher bits of a mask are neither read nor cleared.
constexpr int kMaskBits = 37;
constexpr int kNoField = -1;
// Set by every fill, whatever the mask; no bit stands for it.
constexpr int kAlwaysSetPosition = 26;

// The field position of each mask bit.
int positionOfBit(int bit)
{
    // Example: bit 1 goes to field 3, and bits 2 and 3 move down to fields 1 and 2. Bits 26 to 29
    // move up by one, which leaves field 26 without a bit.
    switch (bit) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    case 26: return 27;
    case 27: return 28;
    case 28: return 29;
    case 29: return 30;
    case 30: return kNoField;
    default: return bit;  // 0, 4 to 25 and 31 to 36
    }
}

bool validPosition(int position)
{
    return position >= 0 && position < Capabilities::kFieldCount;
}

}  // namespace

bool Capabilities::has(int position) const
{
    // The shift stays below 64 because validPosition caps the position at 36.
    return validPosition(position) && (present_ >> position) & 1u;
}

bool Capabilities::get(int position) const
{
    return validPosition(position) && (values_ >> position) & 1u;
}

void Capabilities::set(int position, bool value)
{
    if (!validPosition(position)) {
        return;
    }
    const uint64_t bit = uint64_t(1) << position;
    present_ |= bit;
    // Setting false still marks the position present, so has() then reads true and get() reads
    // false.
    values_ = value ? (values_ | bit) : (values_ & ~bit);
}

void Capabilities::clear()
{
    present_ = 0;
    values_ = 0;
}

int64_t GetCapabilities()
{
    return 0x1FBFFFFFFFLL;
}

namespace Protocol {

void FillInCapabilities(int64_t mask, Capabilities& caps)
{
    for (int bit = 0; bit < kMaskBits; ++bit) {
        const int position = positionOfBit(bit);
        // A clear bit leaves its field untouched, so a field already set in caps survives a zero
        // bit.
        if (position != kNoField && ((static_cast<uint64_t>(mask) >> bit) & 1u)) {
            caps.set(position, true);
        }
    }
    caps.set(kAlwaysSetPosition, true);
}

void LoadCapabilities(const Capabilities& caps, int64_t& mask)
{
    // Starts from the caller's mask, so bits already set there stay set.
    uint64_t bits = static_cast<uint64_t>(mask);
    for (int bit = 0; bit < kMaskBits; ++bit) {
        const int position = positionOfBit(bit);
        if (position != kNoField && caps.has(position) && caps.get(position)) {
            bits |= uint64_t(1) << bit;
        }
    }
    mask = static_cast<int64_t>(bits);
}

}  // namespace Protocol
