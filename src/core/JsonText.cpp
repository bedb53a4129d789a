/*
 * Produces JSON text by hand, because the form of each number matters here and QJsonDocument would
 * not keep a fraction on whole doubles. Two recursive writers append to one shared byte array: one
 * walks a QJsonValue tree, the other a QVariant tree, which can still tell 1.0 from 1. The variant
 * writer hands types it has no case for to the JSON writer where they convert. The public
 * functions start the recursion at depth 0 and end indented text with a newline. Reading goes the
 * other way through QJsonDocument into variants.
 */
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <cmath>

namespace JsonText {

// Wraps the string in a one-element array and cuts off the two brackets: a"b becomes ["a\"b"], and
// the bytes between the brackets are the finished literal, quotes included. The compact form
// matters, since indented output would put line breaks and spaces inside the brackets too.
static void writeString(QByteArray &out, const QString &s)
{
    // QJsonDocument already escapes correctly; borrow it for one string.
    const QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    out += doc.mid(1, doc.size() - 2);
}

static void writeDouble(QByteArray &out, double d)
{
    // JSON has no notation for infinity or NaN, so these become null and do not read back as a
    // number.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // 17 significant digits are enough to restore a double exactly, so this is the fallback when
    // no shorter text below does.
    QByteArray text = QByteArray::number(d, 'g', 17);
    // Prefer the shortest text that reads back as the same value.
    for (int precision = 1; precision < 17; ++precision) {
        const QByteArray candidate = QByteArray::number(d, 'g', precision);
        // The first precision that survives the round trip wins. 0.1 stops at one digit as "0.1";
        // 12.0 fails at one digit ("1e+01" is 10) and stops at two as "12".
        if (candidate.toDouble() == d) {
            text = candidate;
            break;
        }
    }
    // Text without a point or an exponent would look like an integer, so "12" becomes "12.0".
    // 100.0 was already shortened to "1e+02", whose exponent marks it as a double, and stays as it
    // is.
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    out += text;
}

// Appends value at the current position; the caller has already written the padding before it.
// depth is the nesting level of value itself, so members are padded one level deeper and the
// closing bracket returns to this level. At depth 0 an indented [1,2] puts 1 and 2 on lines of
// their own after four spaces, and the bracket at column 0.
static void write(QByteArray &out, const QJsonValue &value, bool indented, int depth)
{
    const QByteArray pad = indented ? QByteArray((depth + 1) * 4, ' ') : QByteArray();
    const QByteArray closePad = indented ? QByteArray(depth * 4, ' ') : QByteArray();
    const char *nl = indented ? "\n" : "";
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        // QJsonValue reports integers and fractions alike as Double. The variant made from it
        // reveals which one is stored, so large integers are written digit by digit instead of
        // passing through a double.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::Double)
            writeDouble(out, v.toDouble());
        else
            out += QByteArray::number(v.toLongLong());
        break;
    }
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += '[';
        out += nl;
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += pad;
            write(out, array.at(i), indented, depth + 1);
            // JSON allows no comma after the last element, hence the look ahead.
            if (i + 1 < array.size())
                out += ',';
            out += nl;
        }
        out += closePad;
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        out += '{';
        out += nl;
        qsizetype i = 0;
        for (auto it = object.begin(); it != object.end(); ++it, ++i) {
            out += pad;
            writeString(out, it.key());
            out += indented ? ": " : ":";
            write(out, it.value(), indented, depth + 1);
            if (i + 1 < object.size())
                out += ',';
            out += nl;
        }
        out += closePad;
        out += '}';
        break;
    }
    }
}

// Mirrors write() for variants, with the same padding rules; a change of layout in one must be
// made in the other, because a single document can contain output of both.
static void writeVariant(QByteArray &out, const QVariant &value, bool indented, int depth)
{
    const QByteArray pad = indented ? QByteArray((depth + 1) * 4, ' ') : QByteArray();
    const QByteArray closePad = indented ? QByteArray(depth * 4, ' ') : QByteArray();
    const char *nl = indented ? "\n" : "";
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    // Decided by the variant's own type, not by its value, so a double 3.0 gives "3.0" while an
    // int 3 gives "3".
    case QMetaType::Double:
    case QMetaType::Float:
        writeDouble(out, value.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::QString:
        writeString(out, value.toString());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        out += nl;
        for (qsizetype i = 0; i < list.size(); ++i) {
            out += pad;
            writeVariant(out, list.at(i), indented, depth + 1);
            if (i + 1 < list.size())
                out += ',';
            out += nl;
        }
        out += closePad;
        out += ']';
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) {
            out += "{}";
            return;
        }
        out += '{';
        out += nl;
        qsizetype i = 0;
        for (auto it = map.begin(); it != map.end(); ++it, ++i) {
            out += pad;
            writeString(out, it.key());
            out += indented ? ": " : ":";
            writeVariant(out, it.value(), indented, depth + 1);
            if (i + 1 < map.size())
                out += ',';
            out += nl;
        }
        out += closePad;
        out += '}';
        return;
    }
    // Types without a case above, such as a QJsonObject held in a variant, continue in write() at
    // the same depth, so their indentation fits the surrounding text. What cannot become a JSON
    // value is written as its text form.
    default:
        if (value.canConvert<QJsonValue>())
            write(out, value.toJsonValue(), indented, depth);
        else
            writeString(out, value.toString());
        return;
    }
}

QByteArray serializeVariant(const QVariant &value, bool indented)
{
    QByteArray out;
    writeVariant(out, value, indented, 0);
    if (indented)
        out += '\n';
    return out;
}

QVariant parse(const QByteArray &text, QString *errorString)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A failed parse leaves a null document. errorString is touched only in this case, so a caller
    // should test the returned variant, not a string that may hold older text.
    if (doc.isNull()) {
        if (errorString)
            *errorString = error.errorString();
        return {};
    }
    return doc.toVariant();
}

QByteArray serialize(const QJsonValue &value, bool indented)
{
    QByteArray out;
    write(out, value, indented, 0);
    if (indented)
        out += '\n';
    return out;
}

} // namespace JsonText
