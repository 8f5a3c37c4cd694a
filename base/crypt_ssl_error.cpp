/*
 * Takes the earliest queued OpenSSL error, with its source file, line and text, into an SslError
 * and then clears the rest of the thread's queue, so one log line reports one error.
 */
#include "base/crypt_ssl_error.h"

#include <openssl/err.h>

namespace OVRE {
namespace Backup {

namespace CryptDetail {

SslError takeSslError()
{
    SslError out;
    const char* file = nullptr;
    int line = 0;
    unsigned long code = ERR_get_error_all(&file, &line, nullptr, nullptr, nullptr);
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof(text));
        out.file = file ? file : "";
        out.line = line;
        out.text = text;
    }
    ERR_clear_error();
    return out;
}

}  // namespace CryptDetail

}  // namespace Backup
}  // namespace OVRE
