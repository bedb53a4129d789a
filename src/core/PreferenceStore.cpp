/*
 * Keeps typed settings in a hash that mirrors one JSON file. Loading fills the hash; a change
 * first updates it, then writes the whole file, and on failure puts the former content back, so
 * memory and the last written file agree. The changed signal goes out after a successful write, so
 * a listener never hears of a value that was not stored. Each entry carries its type beside its
 * value, because JSON alone cannot tell a whole double from an integer.
 */
#include "PreferenceStore.h"

#include "AtomicFile.h"
#include "JsonText.h"
#include "Paths.h"
#include "StorageNotices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These words are stored in the file and must match typeFromName(). Renaming one would make
// existing entries of that type unknown at the next load.
const char *typeName(PreferenceStore::Type type)
{
    switch (type) {
    case PreferenceStore::Type::Bool: return "bool";
    case PreferenceStore::Type::Int: return "int";
    case PreferenceStore::Type::Double: return "double";
    case PreferenceStore::Type::String: return "string";
    case PreferenceStore::Type::StringList: return "list";
    }
    return "string";
}

// An unknown word gives none and reload() skips the entry. As save() writes what is in memory, the
// skipped entry is gone from the file after the next change.
std::optional<PreferenceStore::Type> typeFromName(const QString &name)
{
    if (name == QLatin1String("bool")) return PreferenceStore::Type::Bool;
    if (name == QLatin1String("int")) return PreferenceStore::Type::Int;
    if (name == QLatin1String("double")) return PreferenceStore::Type::Double;
    if (name == QLatin1String("string")) return PreferenceStore::Type::String;
    if (name == QLatin1String("list")) return PreferenceStore::Type::StringList;
    return std::nullopt;
}

} // namespace

PreferenceStore &PreferenceStore::instance()
{
    // Created on first use and not destroyed at exit, so code that runs late in the shutdown can
    // still read preferences.
    static PreferenceStore *store = new PreferenceStore(Paths::configDir() + QStringLiteral("/preferences.json"));
    return *store;
}

PreferenceStore::PreferenceStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_path(filePath)
{
    reload();
}

// Replaces the memory content with that of the file and emits no changed signal, so listeners must
// read again by themselves. A file that does not exist is the normal first start and leaves the
// store empty.
void PreferenceStore::reload()
{
    m_entries.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Preferences] Cannot read" << m_path << ":" << file.errorString();
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Covers text that does not parse, an empty file, and valid JSON whose top level is not an
    // object.
    if (!doc.isObject()) {
        // Keep the damaged file for inspection instead of overwriting it.
        const QString aside = StorageNotices::setAside(m_path);
        qWarning().noquote() << "[Preferences] Unreadable preference file moved to" << aside << ":"
                             << error.errorString();
        StorageNotices::instance().report(
            aside.isEmpty()
                ? QStringLiteral("Soubor předvoleb (%1) je poškozený a nelze ho odložit.").arg(m_path)
                : QStringLiteral("Soubor předvoleb byl poškozený. Byl odložen jako %1 a platí výchozí nastavení.")
                      .arg(QFileInfo(aside).fileName()));
        return;
    }
    // A missing or wrongly typed "entries" yields an empty object, and so an empty store rather
    // than an error.
    const QJsonObject entries = doc.object().value(QStringLiteral("entries")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        const auto type = typeFromName(e.value(QStringLiteral("type")).toString());
        if (!type)
            continue;
        const QJsonValue v = e.value(QStringLiteral("value"));
        QVariant value;
        switch (*type) {
        case Type::Bool:
            // Here and in the cases below, continue belongs to the for loop: an entry whose value
            // does not fit its declared type is dropped, and the others still load.
            if (!v.isBool()) continue;
            value = v.toBool();
            break;
        case Type::Int:
            if (!v.isDouble()) continue;
            // toInteger() returns a whole number exactly, even above 2^53 where a double would
            // round. Its argument is the fallback for a number with a fraction: 3.7 loads as 3.
            value = qint64(v.toInteger(qint64(v.toDouble())));
            break;
        case Type::Double:
            if (!v.isDouble()) continue;
            // A double 2.0 may stand in the file as 2; the type word is what turns it back into a
            // double.
            value = v.toDouble();
            break;
        case Type::String:
            if (!v.isString()) continue;
            value = v.toString();
            break;
        case Type::StringList: {
            if (!v.isArray()) continue;
            QStringList list;
            // Items that are not text become empty strings, so the list keeps its length and
            // positions.
            for (const QJsonValue &item : v.toArray())
                list << item.toString();
            value = list;
            break;
        }
        }
        m_entries.insert(it.key(), Entry{*type, value});
    }
}

// Writes the complete hash, not just the changed entry, in compact form. error is handed on to the
// file writer; undoing the change in memory is the caller's task.
bool PreferenceStore::save(QString *error)
{
    QJsonObject entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QJsonValue v;
        switch (it->type) {
        case Type::Bool: v = it->value.toBool(); break;
        case Type::Int: v = QJsonValue(it->value.toLongLong()); break;
        // QJsonValue keeps a whole double as an integer, so the fraction is lost in the text here,
        // and the "double" type word makes up for it.
        case Type::Double: v = it->value.toDouble(); break;
        case Type::String: v = it->value.toString(); break;
        case Type::StringList: v = QJsonArray::fromStringList(it->value.toStringList()); break;
        }
        entries.insert(it.key(), QJsonObject{{QStringLiteral("type"), QString::fromLatin1(typeName(it->type))},
                                             {QStringLiteral("value"), v}});
    }
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("entries"), entries}};
    return AtomicFile::write(m_path, JsonText::serialize(root, false), error);
}

// The common path of the typed setters. An existing entry is replaced together with its type, so
// setInt() on a key that held text makes it an integer. Storing an equal value still writes the
// file and emits the signal.
bool PreferenceStore::put(const QString &key, Entry entry)
{
    const auto previous = m_entries.constFind(key);
    // A copy, not the iterator, because the insert below overwrites the entry and may move the
    // table. None means the key is new, and a rollback must then remove it.
    const std::optional<Entry> old = previous != m_entries.cend() ? std::optional<Entry>(*previous) : std::nullopt;
    m_entries.insert(key, entry);
    QString error;
    if (!save(&error)) {
        if (old)
            m_entries.insert(key, *old);
        else
            m_entries.remove(key);
        qWarning().noquote() << "[Preferences] Cannot write" << m_path << ":" << error;
        return false;
    }
    // Emitted last, when both hash and file hold the new value, so a slot may read the store or
    // change it again.
    Q_EMIT changed(key);
    return true;
}

bool PreferenceStore::contains(const QString &key) const { return m_entries.contains(key); }

std::optional<PreferenceStore::Type> PreferenceStore::typeOf(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return it->type;
}

QStringList PreferenceStore::keys() const { return m_entries.keys(); }

// An absent key yields a default Entry, whose variant is invalid.
QVariant PreferenceStore::value(const QString &key) const { return m_entries.value(key).value; }

// No conversion takes place between types: an integer 1 is not read as true here, nor as 1.0 by
// getDouble(). Callers usually add value_or() for their default, which then also covers a wrong
// type.
std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || it->type != Type::Bool) return std::nullopt;
    return it->value.toBool();
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || it->type != Type::Int) return std::nullopt;
    return it->value.toLongLong();
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || it->type != Type::Double) return std::nullopt;
    return it->value.toDouble();
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || it->type != Type::String) return std::nullopt;
    return it->value.toString();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || it->type != Type::StringList) return std::nullopt;
    return it->value.toStringList();
}

bool PreferenceStore::setBool(const QString &key, bool value) { return put(key, {Type::Bool, value}); }
bool PreferenceStore::setInt(const QString &key, qint64 value) { return put(key, {Type::Int, value}); }
bool PreferenceStore::setDouble(const QString &key, double value) { return put(key, {Type::Double, value}); }
bool PreferenceStore::setString(const QString &key, const QString &value) { return put(key, {Type::String, value}); }
bool PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    return put(key, {Type::StringList, value});
}

bool PreferenceStore::setValue(const QString &key, const QVariant &value)
{
    // Selects by the variant's exact type, so the text "true" stays text. Integers of all listed
    // widths are stored as qint64 and a float as double, so value() may return a wider type than
    // was passed in.
    switch (value.typeId()) {
    case QMetaType::Bool: return setBool(key, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return setInt(key, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return setDouble(key, value.toDouble());
    case QMetaType::QString: return setString(key, value.toString());
    case QMetaType::QStringList: return setStringList(key, value.toStringList());
    default: return false;
    }
}

bool PreferenceStore::clear()
{
    // With nothing to remove, neither a write nor a signal is needed.
    if (m_entries.isEmpty())
        return true;
    const QHash<QString, Entry> old = m_entries;
    m_entries.clear();
    QString error;
    if (!save(&error)) {
        m_entries = old;
        qWarning().noquote() << "[Preferences] Cannot write" << m_path << ":" << error;
        return false;
    }
    // Walks the saved copy, so a slot that writes to the store does not disturb the loop. By the
    // first signal all the old keys are already gone.
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        Q_EMIT changed(it.key());
    return true;
}

bool PreferenceStore::remove(const QString &key)
{
    const auto it = m_entries.constFind(key);
    // An absent key counts as removed: success, with no write and no signal.
    if (it == m_entries.cend())
        return true;
    // Copied before the removal, which invalidates the iterator; the rollback needs both type and
    // value.
    const Entry old = *it;
    m_entries.remove(key);
    QString error;
    if (!save(&error)) {
        m_entries.insert(key, old);
        qWarning().noquote() << "[Preferences] Cannot write" << m_path << ":" << error;
        return false;
    }
    Q_EMIT changed(key);
    return true;
}
