#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// The protected credential store (the desktop's Secret Service through
// qtkeychain). When no keychain is reachable, secrets are kept in memory for
// this session only and one line says so; they are never written in clear.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    static SecretStore &instance();

    // Key names: "webshare_pass", "profile/<id>/traktAccessToken", ...
    QCoro::Task<std::optional<QString>> read(const QString &key);
    QCoro::Task<bool> write(const QString &key, const QString &value);
    QCoro::Task<bool> remove(const QString &key);

    bool usingMemoryFallback() const { return m_fallback; }
    static QString serviceName();

private:
    void switchToFallback(const QString &reason);
    bool m_fallback = false;
    QHash<QString, QString> m_memory;
};
