#pragma once

#include "StorageProvider.h"

#include <QPair>
#include <QString>
#include <optional>

// The Webshare file host through its XML API: salted MD5-crypt + SHA-1
// login, search by name, and file idents turned into time-limited stream
// addresses. The password and the session token are never logged.
class WebshareProvider : public AbstractStorageProvider
{
public:
    using Fields = QList<QPair<QString, QString>>;

    WebshareProvider(QString username, QString password);

    QString id() const override { return QStringLiteral("webshare"); }
    QString name() const override { return QStringLiteral("Webshare"); }

    QCoro::Task<QList<RawStreamItem>> search(QString query) override;
    QCoro::Task<QList<RawStreamItem>> searchVideo(QString query) { return search(std::move(query)); }
    QCoro::Task<std::optional<QString>> getStreamUrl(QString link) override;
    QCoro::Task<std::optional<QString>> resolveStreamUrl(QString link) { return getStreamUrl(std::move(link)); }

    QCoro::Task<bool> login(QString username, QString password);
    bool hasValidToken() const { return m_wst.has_value() && !m_wst->isEmpty(); }
    // Uses the credentials given at creation.
    QCoro::Task<bool> loginWithStoredCredentials() { return login(m_username, m_password); }

    // Helpers of the wire format, public for tests.
    // Text between the first <tag> and the following </tag> (shortest,
    // case-insensitive, across lines); none when absent. Entities stay.
    static std::optional<QString> extractTag(const QString &xml, const QString &tag);
    // The "file" elements of a search reply as hits, largest first.
    static QList<RawStreamItem> parseSearchReply(const QString &xml);
    static QString sizeLabel(qint64 bytes);
    // Link acceptance and token rules applied to a "file_link" address.
    static std::optional<QString> finishStreamAddress(const QString &address, const QString &token);

private:
    QCoro::Task<QString> apiCall(QString method, Fields fields);
    QCoro::Task<void> ensureLoggedIn();

    QString m_username;
    QString m_password;
    std::optional<QString> m_wst;
};
