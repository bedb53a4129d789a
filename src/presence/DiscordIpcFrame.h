#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// The frames of Discord's local IPC: a little-endian uint32 opcode, a
// little-endian uint32 payload length, then the payload (UTF-8 JSON).
namespace DiscordIpc {

enum Opcode : quint32 { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

// Larger payloads are treated as a broken stream.
constexpr quint32 kMaxPayload = 1u << 20;

struct Message
{
    quint32 opcode = 0;
    QJsonObject payload;
};

QByteArray encode(quint32 opcode, const QJsonObject &payload);
QByteArray encodeRaw(quint32 opcode, const QByteArray &payload);

enum class DecodeStatus { Complete, NeedMore, Broken };
// Takes one frame from the front of buffer when it is complete.
DecodeStatus decode(QByteArray &buffer, Message &message);

} // namespace DiscordIpc
