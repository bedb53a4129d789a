/*
 * Converts between HTTP text and Unicode: decode asks charsetOf for the declared charset, while
 * the two encoders percent-encode UTF-8 for URLs and form bodies.
 */
#include "HttpText.h"

#include <QList>
#include <QPair>
#include <QStringDecoder>
#include <QUrl>

namespace HttpText {

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Starts at 1 to skip the media type: text/html; Charset="UTF-8" gives utf-8. The first
    // charset parameter decides, even when its value is empty.
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const int eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return {};
}

QString decode(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Latin-1 maps every byte to a character, so this fallback cannot fail.
    return QString::fromLatin1(body);
}

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    // The fields (a, 1 2) and (b, &) give a=1%202&b=%26; escaping keeps separators inside values
    // apart from the real ones.
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace HttpText
