#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The per-user typed key-value preference store. Values keep their type
// (bool, int, double, text, list of texts) across restarts. The store lives
// in "<config folder>/lumovka/preferences.json" and every change is written
// atomically before the setter returns.
class PreferenceStore : public QObject
{
    Q_OBJECT
public:
    enum class Type { Bool, Int, Double, String, StringList };

    static PreferenceStore &instance();
    explicit PreferenceStore(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_path; }
    void reload();

    bool contains(const QString &key) const;
    std::optional<Type> typeOf(const QString &key) const;
    QStringList keys() const;

    // Typed getters: none when absent or stored with another type.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // The stored value as a QVariant of its own type (invalid when absent).
    QVariant value(const QString &key) const;

    // Setters return false when the file could not be written (the in-memory
    // value is then rolled back).
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    // Stores a QVariant by its type (bool, integer types, double, text, list
    // of texts); any other type is ignored and gives false.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    // Removes every key in one write; false (nothing removed) when the file
    // could not be written.
    bool clear();

Q_SIGNALS:
    void changed(const QString &key);

private:
    struct Entry { Type type; QVariant value; };
    bool put(const QString &key, Entry entry);
    bool save(QString *error);

    QString m_path;
    QHash<QString, Entry> m_entries;
};
