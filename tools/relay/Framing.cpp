#include "relay/Framing.h"

#include <algorithm>
#include <string_view>

namespace support::relay {

namespace {

constexpr std::size_t headerSize = 4;
constexpr std::size_t largestPayload = 0xffffff; // a longer one goes on in the next packet
constexpr char comQuery = 0x03;
// Far more than a server's greeting takes.
constexpr std::size_t largestGreeting = 1024;

// Capability bits of the handshake.
constexpr std::uint32_t clientMysql = 1; // absent: MariaDB's extended capabilities follow
constexpr std::uint32_t clientCompress = 0x20;
constexpr std::uint32_t clientSsl = 0x800;
constexpr std::uint32_t clientDeprecateEof = 1u << 24;
constexpr std::uint32_t mariadbExtendedMetadata = 1u << 3; // of the extended capabilities

std::uint32_t littleEndian(const std::vector<char>& bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count && at + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void putInteger(std::vector<char>& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void putLengthEncoded(std::vector<char>& out, std::uint64_t value)
{
    if (value < 251) {
        putInteger(out, value, 1);
    } else if (value < (1u << 16)) {
        out.push_back(static_cast<char>(0xfc));
        putInteger(out, value, 2);
    } else if (value < (1u << 24)) {
        out.push_back(static_cast<char>(0xfd));
        putInteger(out, value, 3);
    } else {
        out.push_back(static_cast<char>(0xfe));
        putInteger(out, value, 8);
    }
}

void putString(std::vector<char>& out, std::string_view text)
{
    putLengthEncoded(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// Appends one packet with its header; the payloads here are all small.
void putPacket(std::vector<char>& out, std::uint8_t& sequence, const std::vector<char>& payload)
{
    putInteger(out, payload.size(), 3);
    out.push_back(static_cast<char>(sequence++));
    out.insert(out.end(), payload.begin(), payload.end());
}

// The end of the columns or of the rows: the session in autocommit, no
// warnings, as an EOF packet or, where the client asked for it, an OK one.
std::vector<char> endPacket(bool ok)
{
    constexpr std::uint16_t autocommit = 0x0002;
    std::vector<char> payload{static_cast<char>(0xfe)};
    if (ok) {
        putLengthEncoded(payload, 0); // rows affected
        putLengthEncoded(payload, 0); // last insert id
        putInteger(payload, autocommit, 2);
        putInteger(payload, 0, 2); // warnings
    } else {
        putInteger(payload, 0, 2); // warnings
        putInteger(payload, autocommit, 2);
    }
    return payload;
}

} // namespace

Framing::Parts Framing::fromClient(const char* bytes, std::size_t size, const std::vector<Answer>& answers)
{
    Parts parts;
    if (opaque_) {
        parts.toServer.assign(bytes, bytes + size);
        return parts;
    }
    std::size_t at = 0;
    while (at < size) {
        if (remaining_ == 0 && !holding_ && !inPayload_) {
            // A header, perhaps split between reads. Without answers to look
            // for, its bytes go on at once, whatever they turn out to be.
            const std::size_t take = std::min(headerSize - header_.size(), size - at);
            header_.insert(header_.end(), bytes + at, bytes + at + take);
            if (answers.empty()) {
                parts.toServer.insert(parts.toServer.end(), bytes + at, bytes + at + take);
                headerSent_ += take;
            }
            at += take;
            if (header_.size() < headerSize)
                break;
            remaining_ = littleEndian(header_, 0, 3);
            const bool command = header_[3] == 0 && !firstFromClient_;
            holding_ = command && !answers.empty() && headerSent_ == 0 && remaining_ < largestPayload;
            std::vector<char>& to = holding_ ? held_ : parts.toServer;
            to.insert(to.end(), header_.begin() + static_cast<std::ptrdiff_t>(headerSent_), header_.end());
            header_.clear();
            headerSent_ = 0;
            inPayload_ = true;
        }
        const std::size_t take = std::min(remaining_, size - at);
        std::vector<char>& to = holding_ ? held_ : parts.toServer;
        to.insert(to.end(), bytes + at, bytes + at + take);
        if (firstFromClient_) {
            // The handshake's reply, seen as it goes by: its capabilities
            // come in its first bytes.
            const std::size_t wanted = std::min(take, handshakeBytes - std::min(handshakeBytes, handshake_.size()));
            handshake_.insert(handshake_.end(), bytes + at, bytes + at + wanted);
        }
        at += take;
        remaining_ -= take;
        if (remaining_ > 0)
            break;
        inPayload_ = false;
        if (firstFromClient_) {
            firstFromClient_ = false;
            handshake();
            if (opaque_) {
                parts.toServer.insert(parts.toServer.end(), bytes + at, bytes + size);
                break;
            }
        } else if (holding_) {
            holding_ = false;
            clientPacket(held_, parts, answers);
            held_.clear();
        }
    }
    return parts;
}

void Framing::handshake()
{
    clientCaps_ = littleEndian(handshake_, 0, 4);
    if ((clientCaps_ & clientMysql) == 0)
        clientExtended_ = littleEndian(handshake_, 28, 4);
    // TLS or compression from here on: bytes the relay cannot read.
    if ((clientCaps_ & (clientSsl | clientCompress)) != 0)
        opaque_ = true;
    handshake_.clear();
}

void Framing::clientPacket(const std::vector<char>& packet, Parts& parts, const std::vector<Answer>& answers)
{
    if (packet.size() > headerSize && packet[headerSize] == comQuery) {
        const std::string_view text(packet.data() + headerSize + 1, packet.size() - headerSize - 1);
        for (const Answer& answer : answers) {
            if (text.find(answer.pattern) != std::string_view::npos) {
                const std::vector<char> result = textResult(answer.result, agreed());
                parts.toClient.insert(parts.toClient.end(), result.begin(), result.end());
                return;
            }
        }
    }
    parts.toServer.insert(parts.toServer.end(), packet.begin(), packet.end());
}

void Framing::fromServer(const char* bytes, std::size_t size)
{
    if (greeted_)
        return;
    greeting_.insert(greeting_.end(), bytes, bytes + size);
    if (greeting_.size() < headerSize)
        return;
    const std::size_t length = littleEndian(greeting_, 0, 3);
    if (length > largestGreeting) {
        greeted_ = true; // no server's greeting: nothing to note
        greeting_.clear();
        return;
    }
    if (greeting_.size() < headerSize + length)
        return;
    greeted_ = true;
    // Protocol 10: the version up to its NUL, the session's id, the first
    // part of the scramble and a filler, then the capabilities' low half, the
    // character set, the status, the high half, the scramble's length and
    // six reserved bytes before MariaDB's extended capabilities.
    const auto end = std::find(greeting_.begin() + headerSize + 1, greeting_.end(), '\0');
    std::size_t at = static_cast<std::size_t>(end - greeting_.begin()) + 1 + 4 + 8 + 1;
    serverCaps_ = littleEndian(greeting_, at, 2);
    at += 2 + 1 + 2;
    serverCaps_ |= littleEndian(greeting_, at, 2) << 16;
    at += 2 + 1 + 6;
    if ((serverCaps_ & clientMysql) == 0)
        serverExtended_ = littleEndian(greeting_, at, 4);
    greeting_.clear();
}

Capabilities Framing::agreed() const
{
    const bool mariadb = ((serverCaps_ | clientCaps_) & clientMysql) == 0;
    return {(serverCaps_ & clientCaps_ & clientDeprecateEof) != 0,
            mariadb && (serverExtended_ & clientExtended_ & mariadbExtendedMetadata) != 0};
}

std::vector<char> textResult(const CraftedResult& result, const Capabilities& capabilities)
{
    std::vector<char> out;
    std::uint8_t sequence = 1;
    std::vector<char> payload;
    putLengthEncoded(payload, result.columns.size());
    putPacket(out, sequence, payload);
    for (const std::string& column : result.columns) {
        payload.clear();
        for (std::string_view text : {"def", "", "", "", column.c_str(), column.c_str()})
            putString(payload, text);
        if (capabilities.extendedMetadata)
            putLengthEncoded(payload, 0); // no extended type data
        putLengthEncoded(payload, 0x0c); // the fixed fields that follow
        constexpr std::uint16_t utf8 = 33;
        constexpr std::uint8_t varString = 0xfd;
        putInteger(payload, utf8, 2);
        putInteger(payload, 1024, 4); // the column's length
        putInteger(payload, varString, 1);
        putInteger(payload, 0, 2); // flags
        putInteger(payload, 0, 1); // decimals
        putInteger(payload, 0, 2);
        putPacket(out, sequence, payload);
    }
    if (!capabilities.deprecateEof)
        putPacket(out, sequence, endPacket(false));
    for (const auto& row : result.rows) {
        payload.clear();
        for (const std::optional<std::string>& value : row) {
            if (value)
                putString(payload, *value);
            else
                payload.push_back(static_cast<char>(0xfb));
        }
        putPacket(out, sequence, payload);
    }
    putPacket(out, sequence, endPacket(capabilities.deprecateEof));
    return out;
}

} // namespace support::relay
