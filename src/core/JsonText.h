#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>

// JSON text in which a double always keeps a fractional part ("1.0", not
// "1"), so a value written as a double reads back as a double. Integers are
// written as integers. Object members keep Qt's (sorted) order.
namespace JsonText {
QByteArray serialize(const QJsonValue &value, bool indented = true);
// QJsonValue turns integral doubles into integers; a QVariant keeps the
// difference, so values whose type matters are written from variants.
QByteArray serializeVariant(const QVariant &value, bool indented = true);
// Parses JSON text into variants (note: Qt reads "1.0" as an integer, so
// callers that know a value is a double convert it). Invalid when the text
// is not JSON.
QVariant parse(const QByteArray &text, QString *errorString = nullptr);
}
