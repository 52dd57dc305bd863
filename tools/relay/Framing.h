#pragma once

// Enough of the MySQL client/server protocol for the relay to answer a query
// by itself: the packets' framing, the capabilities both ends agreed on in
// the handshake, and a text result set built from strings. Plain sessions
// only: a session that turns to TLS or compression is passed on untouched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support::relay {

// A result the relay sends in place of the server's: text columns by name,
// and rows of values, std::nullopt for a NULL. A row may hold fewer values
// than there are columns, as a server that answers badly might send.
struct CraftedResult {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// A query whose text contains `pattern`, answered with `result`.
struct Answer {
    std::string pattern;
    CraftedResult result;
};

// What the handshake settled that changes how a result is written.
struct Capabilities {
    bool deprecateEof = false; // an OK packet, not an EOF one, ends the rows
    bool extendedMetadata = false; // MariaDB: each column carries a block of extended type data
};

// The packets of one session, seen from the relay. It only counts lengths as
// bytes go by, so nothing is held back, except a command packet while there
// are answers to look for: that one waits until it is whole. Bytes that are
// not MySQL packets at all go by as they came.
class Framing {
public:
    struct Parts {
        std::vector<char> toServer;
        std::vector<char> toClient; // results the relay answers with
    };

    // Bytes from the client: what goes on to the server, and the answers to
    // the queries that `answers` catches.
    Parts fromClient(const char* bytes, std::size_t size, const std::vector<Answer>& answers);
    // Bytes from the server, all passed on; the greeting's capabilities are noted.
    void fromServer(const char* bytes, std::size_t size);

    // Whether the session still speaks plain packets the relay can read.
    bool readable() const { return !opaque_; }
    Capabilities agreed() const;

private:
    void handshake();
    void clientPacket(const std::vector<char>& packet, Parts& parts, const std::vector<Answer>& answers);

    // The client's side: the header being read, the payload still to come of
    // the current packet, and the packet held whole.
    std::vector<char> header_;
    std::size_t headerSent_ = 0; // of header_, gone on already
    std::size_t remaining_ = 0;
    bool inPayload_ = false;
    bool holding_ = false;
    std::vector<char> held_;
    // The first bytes of the handshake's reply, for the client's capabilities.
    static constexpr std::size_t handshakeBytes = 32;
    std::vector<char> handshake_;
    bool firstFromClient_ = true;

    // The server's greeting, until it is whole.
    std::vector<char> greeting_;
    bool greeted_ = false;

    std::uint32_t serverCaps_ = 0;
    std::uint32_t serverExtended_ = 0;
    std::uint32_t clientCaps_ = 0;
    std::uint32_t clientExtended_ = 0;
    bool opaque_ = false;
};

// The packets of a text result set as a server sends them in answer to a
// query, numbered from 1.
std::vector<char> textResult(const CraftedResult& result, const Capabilities& capabilities);

} // namespace support::relay
