// The serve tests' side of the wire, alike on both systems (each opens its
// own sockets): the request a player's launcher sends, and a reply read back.
#pragma once

#include <cstdlib>
#include <string>

namespace korvel::testing {

// A reply as it came over the wire, its head and body apart.
struct Reply {
    int status = 0;  // 0: no connection, or nothing came back
    std::string head;
    std::string body;
};

// `bytes`, all that came back on a connection, as a reply.
inline Reply ReplyOf(const std::string& bytes) {
    Reply reply;
    const std::size_t end = bytes.find("\r\n\r\n");
    reply.head = bytes.substr(0, end);
    reply.body = end == std::string::npos ? std::string() : bytes.substr(end + 4);
    reply.status = bytes.size() > 12 ? std::atoi(bytes.substr(bytes.find(' ') + 1, 3).c_str()) : 0;
    return reply;
}

// A `method` request for `target` on the server at 127.0.0.1, the
// connection closed after its reply.
inline std::string RequestOf(const std::string& method, const std::string& target) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

}  // namespace korvel::testing
