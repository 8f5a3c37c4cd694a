#pragma once
// Option texts that must not stand in clear text in a map, a configuration
// file or a JSON text made from a map ("remote_secret", "remote_access_token")
// are kept in their stored form: the porting layer's scrambled bytes in
// standard Base64, 4 * ceil(n / 3) characters for n bytes. The scrambling only
// hides the text from a casual look.

#include <string>

namespace OVRE {
namespace Backup {

// The stored form of a text (up to its first NUL byte); the empty text on failure.
std::string sdk_encode(const std::string& text);
// The clear text of a stored form; the empty text for an empty or damaged form.
std::string sdk_decode(const std::string& stored);

}  // namespace Backup
}  // namespace OVRE
