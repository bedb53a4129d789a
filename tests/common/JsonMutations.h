#pragma once

// Every way a service's JSON reply can carry the wrong type: each member and
// element anywhere in a real reply, replaced in turn by each value of another
// kind (and by a removal). A parser fed these must neither crash nor throw
// anything but its own documented error.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>

namespace JsonMutations {

struct Mutation
{
    QString where; // "credits.cast[0].name <- text"
    QJsonValue document;
};

inline QList<QPair<QString, QJsonValue>> wrongValues()
{
    return {
        {QStringLiteral("removed"), QJsonValue(QJsonValue::Undefined)},
        {QStringLiteral("null"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("true"), QJsonValue(true)},
        {QStringLiteral("zero"), QJsonValue(0)},
        {QStringLiteral("negative"), QJsonValue(-1)},
        {QStringLiteral("fraction"), QJsonValue(2.5)},
        {QStringLiteral("huge number"), QJsonValue(1e308)},
        {QStringLiteral("text"), QJsonValue(QStringLiteral("<script>x</script>"))},
        {QStringLiteral("empty text"), QJsonValue(QString())},
        {QStringLiteral("100 kB text"), QJsonValue(QString(100 * 1024, QLatin1Char('a')))},
        {QStringLiteral("empty list"), QJsonValue(QJsonArray())},
        {QStringLiteral("list of a number"), QJsonValue(QJsonArray{7})},
        {QStringLiteral("empty object"), QJsonValue(QJsonObject())},
    };
}

namespace detail {
// Calls `visit` with every path into `value` and a setter that rebuilds the
// whole document with that place replaced.
inline void walk(const QJsonValue &value, const QString &path,
                 const std::function<QJsonValue(const QJsonValue &)> &rebuild,
                 const std::function<void(const QString &, const std::function<QJsonValue(const QJsonValue &)> &)> &visit)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const QString inner = path.isEmpty() ? key : path + QLatin1Char('.') + key;
            const auto set = [object, key, rebuild](const QJsonValue &replacement) {
                QJsonObject copy = object;
                if (replacement.isUndefined())
                    copy.remove(key);
                else
                    copy.insert(key, replacement);
                return rebuild(copy);
            };
            visit(inner, set);
            walk(it.value(), inner, set, visit);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString inner = path + QStringLiteral("[%1]").arg(i);
            const auto set = [array, i, rebuild](const QJsonValue &replacement) {
                QJsonArray copy = array;
                if (replacement.isUndefined())
                    copy.removeAt(i);
                else
                    copy.replace(i, replacement);
                return rebuild(copy);
            };
            visit(inner, set);
            walk(array.at(i), inner, set, visit);
        }
    }
}
} // namespace detail

// The reply with one place changed, for every place and wrong value.
inline QList<Mutation> all(const QJsonValue &reply)
{
    QList<Mutation> out;
    const auto values = wrongValues();
    detail::walk(reply, QString(), [](const QJsonValue &v) { return v; },
                 [&](const QString &where, const std::function<QJsonValue(const QJsonValue &)> &set) {
                     for (const auto &[name, value] : values)
                         out.append({where + QStringLiteral(" <- ") + name, set(value)});
                 });
    return out;
}

} // namespace JsonMutations
