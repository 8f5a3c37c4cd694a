#pragma once
// The command table and packet codec of the worker channel.

namespace Protocol {

class ProtocolCloudDownloader {};

}  // namespace Protocol
