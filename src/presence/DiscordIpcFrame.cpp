/*
 * Builds and parses Discord IPC frames. encode() wraps JSON through encodeRaw(), while decode()
 * takes frames off the front of the caller's buffer, so a reader appends what arrives and calls it
 * again until it returns NeedMore.
 */
#include "DiscordIpcFrame.h"

#include <QJsonDocument>
#include <QtEndian>

namespace DiscordIpc {

QByteArray encodeRaw(quint32 opcode, const QByteArray &payload)
{
    QByteArray frame(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(opcode, frame.data());
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), frame.data() + 4);
    frame += payload;
    return frame;
}

QByteArray encode(quint32 opcode, const QJsonObject &payload)
{
    return encodeRaw(opcode, QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

DecodeStatus decode(QByteArray &buffer, Message &message)
{
    if (buffer.size() < 8)
        return DecodeStatus::NeedMore;
    const quint32 opcode = qFromLittleEndian<quint32>(buffer.constData());
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // Judged from the header alone, so an oversized frame is refused before its payload is waited
    // for.
    if (length > kMaxPayload || opcode > Pong)
        return DecodeStatus::Broken;
    if (static_cast<quint64>(buffer.size()) < 8ull + length)
        return DecodeStatus::NeedMore;
    const QByteArray payload = buffer.mid(8, length);
    // Removed before the JSON is parsed: a Broken result below has already consumed the frame.
    buffer.remove(0, 8 + static_cast<qsizetype>(length));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return DecodeStatus::Broken;
    message.opcode = opcode;
    message.payload = doc.object();
    return DecodeStatus::Complete;
}

} // namespace DiscordIpc
