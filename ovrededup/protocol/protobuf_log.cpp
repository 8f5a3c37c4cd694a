/*
 * Forwards protobuf's own log records into PROTO_LOG, installing the handler once per process.
 */
#include "ovrededup/protocol/protobuf_log.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>
#include <string>

#include "base/logging.h"

namespace Protocol {

namespace {

void protobufLogHandler(google::protobuf::LogLevel level, const char* file, int line, const std::string& message)
{
    // LogLevel orders INFO, WARNING, ERROR and FATAL, so only the last two pass.
    if (level < google::protobuf::LOGLEVEL_ERROR) {
        return;
    }
    // A null file name prints as empty.
    PROTO_LOG("Protobuf: %s %d %s", file ? file : "", line, message.c_str());
}

}  // namespace

void InstallProtobufLogHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(protobufLogHandler); });
}

}  // namespace Protocol
