#pragma once

#include "StorageProvider.h"

#include <QPair>
#include <QString>
#include <optional>

// What "user_data" tells about the logged-in account.
struct WebshareAccountInfo
{
    QString username;
    bool vip = false;  // without VIP the service limits the download speed
    int vipDays = 0;
};

// The Webshare file host through its XML API: salted MD5-crypt + SHA-1
// login, search by name, and file idents turned into time-limited stream
// addresses. The password and the session token are never logged.
class WebshareProvider : public AbstractStorageProvider
{
public:
    using Fields = QList<QPair<QString, QString>>;

    // Replies larger than this are refused unread (a search of 100 files is
    // well under 100 KB).
    static constexpr qsizetype kMaxReplyBytes = 2 * 1024 * 1024;
    // Shown where the account is set up when it has no VIP.
    static inline const QString kFreeAccountNotice = QStringLiteral("bez VIP — rychlost stahování je omezená");

    WebshareProvider(QString username, QString password);

    QString id() const override { return QStringLiteral("webshare"); }
    QString name() const override { return QStringLiteral("Webshare"); }

    QCoro::Task<QList<RawStreamItem>> search(QString query) override;
    QCoro::Task<QList<RawStreamItem>> searchVideo(QString query) { return search(std::move(query)); }
    QCoro::Task<std::optional<QString>> getStreamUrl(QString link) override;
    QCoro::Task<std::optional<QString>> resolveStreamUrl(QString link) { return getStreamUrl(std::move(link)); }

    QCoro::Task<bool> login(QString username, QString password);
    // A login that tells a refused account from a service that did not
    // answer (the settings page keeps credentials only when they work).
    enum class LoginOutcome { LoggedIn, Refused, Unreachable };
    QCoro::Task<LoginOutcome> checkLogin(QString username, QString password);
    bool hasValidToken() const { return m_wst.has_value() && !m_wst->isEmpty(); }
    // Uses the credentials given at creation.
    QCoro::Task<bool> loginWithStoredCredentials() { return login(m_username, m_password); }
    // The account behind the session (logging in first when needed); none
    // without a session or when the service does not answer.
    QCoro::Task<std::optional<WebshareAccountInfo>> accountInfo();

    // Helpers of the wire format, public for tests.
    // The text of the first element of that name (compared without regard
    // to case) read with an XML reader, entities decoded; none when absent
    // or when the reply breaks off as malformed XML before it.
    static std::optional<QString> extractTag(const QString &xml, const QString &tag);
    // The "file" elements of a search reply as hits, largest first. A reply
    // that turns malformed keeps the files read before the fault.
    static QList<RawStreamItem> parseSearchReply(const QString &xml);
    static WebshareAccountInfo parseAccountInfo(const QString &xml);
    static QString sizeLabel(qint64 bytes);
    // Link acceptance and token rules applied to a "file_link" address: an
    // http(s) address ending in a video extension (any case) or holding
    // ".m3u8".
    static std::optional<QString> finishStreamAddress(const QString &address, const QString &token);

private:
    QCoro::Task<QString> apiCall(QString method, Fields fields);
    QCoro::Task<void> ensureLoggedIn();

    QString m_username;
    QString m_password;
    std::optional<QString> m_wst;
};
