#pragma once
// The earliest queued OpenSSL error as the three bracketed log fields
// "[file][line][text]"; taking it empties the thread's error queue.

#include <string>

namespace OVRE {
namespace Backup {
namespace CryptDetail {

struct SslError {
    std::string file;
    int line = 0;
    std::string text;
};

SslError takeSslError();

}  // namespace CryptDetail
}  // namespace Backup
}  // namespace OVRE

#define OVRE_SSL_ERR_ARGS(e) (e).file.c_str(), (e).line, (e).text.c_str()

// Logs "Error: <what> [file][line][text]" with the earliest queued error.
#define OVRE_LOG_SSL_ERR(what)                                                                    \
    do {                                                                                          \
        const OVRE::Backup::CryptDetail::SslError sslErr_ = OVRE::Backup::CryptDetail::takeSslError(); \
        OVRE_LOG_ERR("Error: %s [%s][%d][%s]", what, OVRE_SSL_ERR_ARGS(sslErr_));                 \
    } while (0)
