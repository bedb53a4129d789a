#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <stdexcept>

// One search hit exactly as a provider reports it.
struct RawStreamItem
{
    QString name;       // file name (Webshare) or page title (Prehrajto)
    qint64 sizeBytes = 0;
    QString sizeLabel;  // "1.4 GB", "700 MB"
    QString link;       // "webshare://<ident>" or an absolute video page address
    QString sourceId;   // "webshare" or "prehrajto"

    QJsonObject toJson() const;
    // Missing or mistyped members read as empty / 0.
    static RawStreamItem fromJson(const QJsonObject &json);

    bool operator==(const RawStreamItem &) const = default;
};

// Thrown when a stored candidate list cannot be decoded.
class StreamFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A candidate file after tag parsing: the unit that is ranked, cached,
// listed and played.
struct StreamInfo
{
    QString url;        // the provider locator (resolved only when played)
    QString quality;    // "1080p WEB-DL x265 10bit HDR DDP 5.1", may be empty
    qint64 size = 0;    // bytes
    QString name;       // raw file name
    QString language = QStringLiteral("?"); // "CZ+EN", "CZsub", "?" when unknown
    bool isMkv = false;

    QJsonObject toJson() const;
    // "url", "quality" and "name" must be texts and "size" an integer;
    // throws StreamFormatError otherwise.
    static StreamInfo fromJson(const QJsonObject &json);

    bool operator==(const StreamInfo &) const = default;
};

QList<StreamInfo> streamInfosFromJson(const QJsonArray &array); // throws StreamFormatError
QJsonArray streamInfosToJson(const QList<StreamInfo> &streams);
