#pragma once
// What a Swift on loopback served, read from its proxy's access log: the
// benchmarks count every client request and the body bytes sent to it, which
// also sees what the storage helpers do on their own.
//
// An access line of a client request reads "proxy-server: client remote date
// METHOD path protocol status referer agent token received sent ...". Lines of
// the proxy's own subrequests have no client ("-").

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace BenchSupport {

struct Traffic {
    int requests = 0;
    int auth = 0;
    int listings = 0;      // every container listing
    int controlReads = 0;  // of them, listings of a control folder
    int objectGets = 0;
    int heads = 0;
    int other = 0;
    long long bytes = 0;         // every body byte sent to the client
    long long objectBytes = 0;   // of object GETs
    long long listingBytes = 0;  // of container listings
    std::map<std::string, int> listingsByPrefix;
    // Container-relative names of the objects got, and how often; their bytes.
    std::map<std::string, int> getsByObject;
    std::map<std::string, long long> bytesByObject;
};

inline std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline long long fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The client requests of the log from byte `from` on.
inline Traffic readProxyLog(const std::string& path, long long from, const std::string& container)
{
    Traffic t;
    std::ifstream in(path);
    in.seekg(from);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(
            line.substr(line.find("proxy-server:") == std::string::npos ? line.size() : line.find("proxy-server:")));
        std::vector<std::string> f;
        std::string field;
        while (fields >> field) {
            f.push_back(field);
        }
        if (f.size() < 13 || f[1] == "-") {
            continue;
        }
        const std::string& method = f[4];
        const std::string request = percentDecode(f[5]);
        const long long sent = f[12] == "-" ? 0 : std::atoll(f[12].c_str());
        ++t.requests;
        t.bytes += sent;
        if (request.rfind("/auth/", 0) == 0) {
            ++t.auth;
            continue;
        }
        const std::string marker = "/" + container;
        const size_t at = request.find(marker);
        const std::string rest = at == std::string::npos ? std::string() : request.substr(at + marker.size());
        if (method == "GET" && (rest.empty() || rest[0] == '?')) {
            ++t.listings;
            t.listingBytes += sent;
            std::string prefix;
            const size_t p = rest.find("prefix=");
            if (p != std::string::npos) {
                prefix = percentDecode(rest.substr(p + 7, rest.find('&', p) - p - 7));
            }
            if (prefix.find("/Control/") != std::string::npos) {
                ++t.controlReads;  // the writer's state, read afresh where the operation needs it
            } else {
                ++t.listingsByPrefix[prefix];
            }
        } else if (method == "GET" && rest[0] == '/') {
            // The log quotes the path the client sent, itself quoted.
            const std::string name = percentDecode(rest.substr(1));
            ++t.objectGets;
            t.objectBytes += sent;
            ++t.getsByObject[name];
            t.bytesByObject[name] += sent;
        } else if (method == "HEAD") {
            ++t.heads;
        } else {
            ++t.other;
        }
    }
    return t;
}

// Runs `op` and returns the proxy's account of it, once the log stops growing.
inline Traffic measureTraffic(const std::string& proxyLog, const std::string& container,
                              const std::function<void()>& op)
{
    const long long from = fileSize(proxyLog);
    op();
    long long size = fileSize(proxyLog);
    for (int quiet = 0; quiet < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long long now = fileSize(proxyLog);
        quiet = now == size ? quiet + 1 : 0;
        size = now;
    }
    return readProxyLog(proxyLog, from, container);
}

}  // namespace BenchSupport
