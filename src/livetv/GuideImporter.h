#pragma once

#include "LiveTvModels.h"
#include "XmlEventReader.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Streaming XMLTV reader: bytes (optionally gzip) -> strict UTF-8 -> XML
// events -> one callback per programme of a monitored channel. Nothing but
// the current programme is held in memory, whatever the size of the guide.
// A gzip guide is inflated (and checked as UTF-8) on a thread of its own
// while the calling thread reads the text inflated before it.
class GuideStreamParser : private XmlEventReader::Handler
{
public:
    // Text as UTF-8 bytes, valid during the callback.
    struct Programme
    {
        QByteArrayView channel;                 // normalised channel id
        QByteArrayView title;                   // "Bez názvu" when the guide had none
        std::optional<QByteArrayView> description;
        qint64 startMs;
        std::optional<qint64> stopMs;
    };
    // Returns false to stop the import (the sink's error is reported).
    using Sink = std::function<bool(const Programme &)>;

    GuideStreamParser(const QSet<QString> &monitored, bool gzip, Sink sink);
    ~GuideStreamParser() override;
    GuideStreamParser(const GuideStreamParser &) = delete;
    GuideStreamParser &operator=(const GuideStreamParser &) = delete;

    // Both return false on the first failure; error() says what went wrong.
    bool feed(const char *data, qsizetype size);
    bool finish();
    QString error() const { return m_error; }
    void setError(const QString &error) { m_error = error; }
    qint64 programmes() const { return m_count; }

    // Strict UTF-8 checking of a text that arrives in pieces.
    class Utf8Check
    {
    public:
        bool check(const unsigned char *data, qsizetype size, QString *error);
        bool finish(QString *error) const;

    private:
        bool fail(qint64 at, QString *error);
        int m_need = 0;
        quint32 m_code = 0;
        quint32 m_min = 0;
        qint64 m_offset = 0;
    };

private:
    bool parseText(const char *data, qsizetype size);
    bool startElement(QByteArrayView name, const XmlEventReader &reader) override;
    bool endElement(QByteArrayView name) override;
    bool text(QByteArrayView text) override;

    class Inflater;
    std::unique_ptr<Inflater> m_inflater;
    Utf8Check m_utf8;
    XmlEventReader m_xml;
    QSet<QByteArray> m_monitored;
    Sink m_sink;
    QString m_error;
    qint64 m_count = 0;
    bool m_rootSeen = false;

    // The programme being read; the buffers keep their capacity from one
    // programme to the next.
    enum class Field { None, Title, Desc };
    Field m_field = Field::None;
    bool m_inProgramme = false;
    bool m_fieldHasText = false;
    bool m_hasTitle = false;
    bool m_hasDescription = false;
    bool m_hasStop = false;
    QByteArray m_fieldText;
    QByteArray m_attribute;
    QByteArray m_channelKey;
    QByteArray m_start;
    QByteArray m_stop;
    QByteArray m_title;
    QByteArray m_description;
};

struct GuideSourceReport
{
    QString id;
    QString name;
    QString url;
    bool ok = false;
    qint64 programmes = 0;
    QString error;
};

struct GuideImportReport
{
    QList<GuideSourceReport> sources;
    int importedSources = 0;
    qint64 programmes = 0;
    bool replaced = false;  // the new guide took the old one's place
    QString error;          // a failure of the database itself
};

namespace GuideImporter {
// Imports every guide source into a staging table of the database at dbPath,
// one transaction per source, and swaps it in for the current guide when at
// least one source imported. Blocking: run it on a worker thread (remote
// sources run a private event loop on the calling thread).
GuideImportReport run(const QString &dbPath, const QSet<QString> &monitored, const QList<LiveTvSource> &sources);

// Streams one source (a file or an HTTP address) into the parser; false with
// parser.error() set on failure.
bool streamSource(const LiveTvSource &source, GuideStreamParser &parser);
}
