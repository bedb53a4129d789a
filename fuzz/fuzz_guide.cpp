// The streaming guide reader: gzip, UTF-8 checks and the incremental XML
// reader. Besides not crashing, the outcome must not depend on how the bytes
// are split into pieces, and a gzip-compressed guide must read exactly like
// the same guide uncompressed.
#include "EpgTime.h"
#include "FuzzCheck.h"
#include "GuideImporter.h"
#include "GzipData.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

struct Outcome
{
    bool ok = false;
    QString error;
    QStringList programmes;
    bool operator==(const Outcome &) const = default;
};

// Channels named anywhere in the input are monitored, so programmes reach
// the sink.
QSet<QString> channelsIn(const QByteArray &text)
{
    QSet<QString> ids;
    qsizetype from = 0;
    while ((from = text.indexOf("channel=\"", from)) >= 0) {
        from += 9;
        const qsizetype end = text.indexOf('"', from);
        if (end < 0 || end - from > 200)
            continue;
        ids.insert(Epg::normalizeChannelId(QString::fromUtf8(text.mid(from, end - from))));
    }
    return ids;
}

Outcome parse(const QByteArray &bytes, bool gzip, const QSet<QString> &monitored, int pieceSize)
{
    Outcome out;
    GuideStreamParser parser(monitored, gzip, [&](const GuideStreamParser::Programme &p) {
        out.programmes << QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(QString::fromUtf8(p.channel), QString::fromUtf8(p.title),
                                   p.description ? QString::fromUtf8(*p.description) : QStringLiteral("-"))
                              .arg(p.startMs)
                              .arg(p.stopMs ? QString::number(*p.stopMs) : QStringLiteral("-"));
        return true;
    });
    bool ok = true;
    for (qsizetype at = 0; ok && at < bytes.size(); at += pieceSize)
        ok = parser.feed(bytes.constData() + at, std::min<qsizetype>(pieceSize, bytes.size() - at));
    out.ok = ok && parser.finish();
    out.error = parser.error();
    fuzzCheck(!out.ok || parser.programmes() == out.programmes.size());
    return out;
}

// A failed source is rolled back whole, so only a success's programmes
// count. Which of several faults is named first may depend on the pieces
// (each piece is checked as UTF-8 before its markup is read).
bool sameResult(const Outcome &a, const Outcome &b)
{
    return a.ok == b.ok && (!a.ok || a.programmes == b.programmes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The whole input is the guide; how it is read comes from its last byte
    // and length, so real guides work as seeds unchanged.
    uint8_t mode = uint8_t(data[size - 1] ^ uint8_t(size));
    if (size > 2 && data[0] == 0x1f && data[1] == 0x8b)
        mode = uint8_t(mode - mode % 3 + 2); // a gzip file is also read as gzip
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QSet<QString> monitored = channelsIn(body);
    static const int kPieces[] = {1, 2, 3, 5, 8, 13, 61, 509, 4093};
    int piece = kPieces[(mode >> 2) % std::size(kPieces)];
    if (piece < 8 && body.size() > 4096)
        piece = 61; // keep byte-by-byte feeding to small inputs

    const Outcome whole = parse(body, false, monitored, int(std::max<qsizetype>(1, body.size())));
    fuzzCheck(sameResult(parse(body, false, monitored, piece), whole));
    switch (mode % 3) {
    case 1: { // the same guide compressed
        const QByteArray packed = GzipData::gzip(body);
        fuzzCheck(sameResult(parse(packed, true, monitored, piece), whole));
        break;
    }
    case 2: // raw bytes read as gzip
        fuzzCheck(sameResult(parse(body, true, monitored, piece),
                         parse(body, true, monitored, int(std::max<qsizetype>(1, body.size())))));
        break;
    default:
        break;
    }
    return 0;
}
