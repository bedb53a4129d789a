#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// A small incremental XML event reader over UTF-8 bytes, built for large
// guides: it reports start tags (with their attributes), end tags and text,
// decodes the five predefined entities and numeric character references,
// skips comments, processing instructions, the document type declaration and
// CDATA sections, and checks that the document is well-formed (one root,
// matching tags, quoted attributes, known entities). Bytes may arrive in
// pieces of any size; only the unfinished markup is kept between them, and
// that is bounded: a tag, comment or declaration longer than 512 KiB, an
// unterminated reference or nesting deeper than 256 levels is an error.
class XmlEventReader
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // Return false to stop reading (the handler keeps its own error).
        virtual bool startElement(QByteArrayView name, const XmlEventReader &reader) = 0;
        virtual bool endElement(QByteArrayView name) = 0;
        // Decoded text (entities resolved, line ends normalised to "\n");
        // a long text may arrive in several pieces.
        virtual bool text(QByteArrayView text) = 0;
    };

    explicit XmlEventReader(Handler &handler) : m_handler(handler) {}

    bool feed(const char *data, qsizetype size);
    bool finish();
    QString error() const { return m_error; }
    bool failedInHandler() const { return m_handlerStopped; }

    // Attribute of the start tag being reported, decoded into *value (whose
    // capacity is reused); false when absent.
    bool attribute(QByteArrayView name, QByteArray *value) const;

    // Where the search for the end of a tag or declaration stands.
    struct MarkupState
    {
        char quote = 0; // inside a quoted value
        int depth = 0;  // inside the internal subset of a document type declaration
    };

private:
    bool scan(bool atEnd);
    bool scanInPlace(const char *data, qsizetype size);
    bool scanRange(const char *base, const char *end, bool atEnd, qsizetype *used);
    bool startTag(const char *begin, const char *end);
    bool endTag(const char *begin, const char *end);
    bool deliverText(const char *begin, const char *end);
    static bool decode(QByteArrayView raw, QByteArray &out, bool normaliseLineEnds, QString *error);
    bool fail(const QString &message);

    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value; // raw, entities not yet resolved
    };

    // How far the unfinished construct at the buffer's start was searched.
    struct Resume
    {
        qsizetype scanned = 0;
        MarkupState markup;
    };

    Handler &m_handler;
    QByteArray m_buffer;
    std::string m_stackNames;             // open element names, back to back
    std::vector<qsizetype> m_stackStarts; // where each name starts in m_stackNames
    std::vector<Attribute> m_attributes;
    QByteArray m_scratch;
    QString m_error;
    Resume m_resume;
    mutable QString m_attributeError;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    bool m_started = false;
    bool m_handlerStopped = false;
    qint64 m_consumed = 0; // bytes consumed before the buffer's start
};
