#pragma once
// The fixed salts of the key scheme, 32 characters each. Every program that
// writes or reads key files, cached version keys or key sessions must use these
// exact texts: changing one makes every existing target unreadable.

#include <cstddef>
#include <string>

namespace OVRE {
namespace Backup {

constexpr size_t ENC_SALT_SIZE = 32;

// The password key, hence the password digest "shpw" and the key of "enpv".
inline constexpr char secret_saltPasswdKey[] = "I3IYG5WV5wVQhw7rkwARpYrEP1LYEnAv";
// The IV of the key-file records "enfn" and "enpv".
inline constexpr char secret_saltEncryptKeyIV[] = "hCb8XrkI7GhnTg7GPVLvQqxj1RJCUjzJ";
// The key of "enfn".
inline constexpr char secret_saltTargetMagic[] = "eGhl8VSCxcp4WLrMs3JtRIl0bKpWQtSt";
// The IV of every file name of a target.
inline constexpr char secret_saltFnKeyIV[] = "A7oDPMdPFmURrqNoCLI0zyZlFRf4XUik";
// The IV of version keys stored without one of their own.
inline constexpr char secret_saltVKeyIV[] = "ou94XAw3ESa7XN2YGKTGecXk6nsV4wtj";
// The IV of a session file.
inline constexpr char secret_saltSessKeyIV[] = "UcpcU9SI6PPk0hpR2S5LpCVx1VT5PBaT";
// The checksum of a stored version key.
inline constexpr char secret_saltVKeyChecksum[] = "952OvUxV4mGSDYbiJs7s898HRN7GqG8Q";
// The key and the IV of a cached version key.
inline constexpr char secret_saltSuspendVersionKey[] = "P5rA1mSJakoOHs0Nw5IDUNir6nd3UHfQ";
inline constexpr char secret_saltSuspendVersionIV[] = "cjRnFpQSs4mAACbztBJk9XANPU2zXnWN";

static_assert(sizeof(secret_saltPasswdKey) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltEncryptKeyIV) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltTargetMagic) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltFnKeyIV) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltVKeyIV) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltSessKeyIV) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltVKeyChecksum) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltSuspendVersionKey) == ENC_SALT_SIZE + 1, "salt size");
static_assert(sizeof(secret_saltSuspendVersionIV) == ENC_SALT_SIZE + 1, "salt size");

}  // namespace Backup
}  // namespace OVRE
