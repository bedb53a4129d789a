#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace HttpText {
// The "charset" parameter of a Content-Type value, lower-cased; empty when
// none is declared.
QByteArray charsetOf(const QByteArray &contentType);
// Decodes a reply body by the charset its Content-Type declares, ISO-8859-1
// when none is declared (or the declared one is unknown).
QString decode(const QByteArray &contentType, const QByteArray &body);
// encodeURIComponent: UTF-8 bytes, everything except letters, digits and
// - _ . ! ~ * ' ( ) percent-encoded, a blank as %20.
QString encodeUriComponent(const QString &text);
// An application/x-www-form-urlencoded body in the given field order.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);
}
