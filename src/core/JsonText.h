#pragma once

#include <QByteArray>
#include <QJsonValue>

// JSON text in which a double always keeps a fractional part ("1.0", not
// "1"), so a value written as a double reads back as a double. Integers are
// written as integers. Object members keep Qt's (sorted) order.
namespace JsonText {
QByteArray serialize(const QJsonValue &value, bool indented = true);
}
