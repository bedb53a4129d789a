// The Webshare XML API: salt, login, search, file_link (plus user_data and
// logout), answering with status 200 and success or failure in the XML.
//
// Test accounts (user / password / salt):
//   "tester" / "heslo123"     / "Ab3dE9xQ"   VIP
//   "divak"  / "Pelíšky&1999" / "k9Lm2Pq7Zx" free account (ten-character
//                                             salt: crypt(3) and clients use
//                                             the first eight)
// "search" honours category=video (video files only); "file_link" gives a
// download address that ends with the file's own name in its own case, as
// the service does, and that address streams the matching clip.
// In demo mode "demo" / "demo" works too. The login check runs the system's
// own crypt(3) "$1$" hash, so a client with a wrong MD5-crypt fails.
#include "FileCatalogue.h"
#include "core/SandboxServer.h"
#include "media/MediaServing.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <crypt.h>
#include <memory>

namespace {
// install() fills this by position as {password, salt, vip}, so the field order matters: password
// and salt are both QString, and swapping them would still compile. The password is kept as plain
// text because expectedPasswordHash() derives the hash from it at each login.
struct Account
{
    QString password;
    QString salt;
    // Only user_data reads this; search and file_link answer both kinds of account alike.
    bool vip = false;
};

// The HTML escapes for <, >, & and the double quote are also predefined in XML, so "A & B" becomes
// "A &amp; B" and stays valid as element text.
QByteArray xmlEscape(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The inner markup goes in as it stands, so callers must pass free text through xmlEscape() first.
SandboxResponse xmlReply(const QByteArray &inner)
{
    return SandboxResponse::text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>" + inner + "</response>",
                                 "text/xml; charset=UTF-8");
}

// The code element joins the upper-cased method and the number: "file_link" with 2 gives
// FILE_LINK_FATAL_2.
SandboxResponse fatal(const QByteArray &method, int code, const QString &message)
{
    return xmlReply("<status>FATAL</status><code>" + method.toUpper() + "_FATAL_" + QByteArray::number(code)
                    + "</code><message>" + xmlEscape(message) + "</message><app_version>30</app_version>");
}

// SHA-1 (hex) of crypt(3) "$1$" of the password with the salt.
QString expectedPasswordHash(const Account &account)
{
    // crypt_r() needs its work area zeroed before first use, which make_unique does, and the
    // structure is large, so it lives on the heap. The returned string may point into it, so it
    // has to outlive the hashing below.
    auto data = std::make_unique<crypt_data>();
    const QByteArray setting = "$1$" + account.salt.toUtf8();
    const char *hashed = crypt_r(account.password.toUtf8().constData(), setting.constData(), data.get());
    // Failure can show as null or as a string starting with "*". The empty result tells login() to
    // refuse.
    if (!hashed || hashed[0] == '*')
        return {};
    // The digest covers the whole crypt string, including the "$1$" and salt prefix, and toHex()
    // writes it in lower case.
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(hashed), QCryptographicHash::Sha1).toHex());
}
} // namespace

// A client session runs through salt, then login, which records a token in m_tokens; file_link and
// user_data look that token up in the "wst" field, and logout removes it. The link from file_link
// leads to the raw download route, which streams the clip.
class WebshareModule : public SandboxModule
{
public:
    QString name() const override { return QStringLiteral("webshare"); }

    QList<QPair<QString, QString>> environment(const QString &base) const override
    {
        return {{QStringLiteral("LUMOVKA_WEBSHARE_API_BASE"), base + QStringLiteral("/webshare/api/")}};
    }

    void install(SandboxServer &server) override
    {
        // fileLink() needs the server later for its base address.
        m_server = &server;
        m_accounts.insert(QStringLiteral("tester"), {QStringLiteral("heslo123"), QStringLiteral("Ab3dE9xQ"), true});
        m_accounts.insert(QStringLiteral("divak"), {QStringLiteral("Pelíšky&1999"), QStringLiteral("k9Lm2Pq7Zx"), false});
        if (server.demoMode())
            m_accounts.insert(QStringLiteral("demo"), {QStringLiteral("demo"), QStringLiteral("dEm0SaLt"), true});

        server.route("POST", QStringLiteral("/webshare/api/salt/"), [this](const SandboxRequest &r) { return salt(r); });
        server.route("POST", QStringLiteral("/webshare/api/login/"), [this](const SandboxRequest &r) { return login(r); });
        server.route("POST", QStringLiteral("/webshare/api/search/"), [this](const SandboxRequest &r) { return search(r); });
        server.route("POST", QStringLiteral("/webshare/api/file_link/"), [this](const SandboxRequest &r) { return fileLink(r); });
        server.route("POST", QStringLiteral("/webshare/api/user_data/"), [this](const SandboxRequest &r) { return userData(r); });
        server.route("POST", QStringLiteral("/webshare/api/logout/"), [this](const SandboxRequest &r) {
            m_tokens.remove(r.form().queryItemValue(QStringLiteral("wst"), QUrl::FullyDecoded));
            return xmlReply("<status>OK</status>");
        });
        // Download addresses: /webshare/dl/<ident>/<link key>/<file name>.
        SandboxServer *srv = &server;
        // A raw route hands over the socket, so serveFile() writes the reply itself. Capture 1 is
        // the ident; the other two segments follow the layout built in fileLink(), and changing
        // one means changing the other.
        server.rawRoute("GET", QStringLiteral("/webshare/dl/([A-Za-z0-9]{10})/[A-Za-z0-9]+/[^/]+"),
                        [srv](const SandboxRequest &request, QTcpSocket *socket) {
                            const FileCatalogue::File *f = FileCatalogue::fileByIdent(request.match.captured(1));
                            // The null test comes first because isVideo() takes a reference. An
                            // unknown ident or a file that is not a video gets the name "missing",
                            // so serveFile() is still called and the request is answered there.
                            const QString clip = f && FileCatalogue::isVideo(*f) ? FileCatalogue::mediaFileFor(*f)
                                                                                : QStringLiteral("missing");
                            MediaServing::serveFile(request, socket, srv->mediaDir() + QLatin1Char('/') + clip,
                                                    MediaServing::mimeTypeFor(clip));
                        });
    }

private:
    // An absent field reads as an empty string, so the handlers treat missing and empty values the
    // same way.
    static QString field(const SandboxRequest &r, const char *key)
    {
        return r.form().queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }

    SandboxResponse salt(const SandboxRequest &r)
    {
        const auto it = m_accounts.constFind(field(r, "username_or_email"));
        if (it == m_accounts.constEnd())
            return fatal("salt", 1, QStringLiteral("Uživatel nenalezen."));
        return xmlReply("<status>OK</status><salt>" + xmlEscape(it->salt) + "</salt><app_version>30</app_version>");
    }

    SandboxResponse login(const SandboxRequest &r)
    {
        const auto it = m_accounts.constFind(field(r, "username_or_email"));
        if (it == m_accounts.constEnd())
            return fatal("login", 1, QStringLiteral("Špatné jméno nebo heslo."));
        const QString expected = expectedPasswordHash(*it);
        // The comparison is case-sensitive, so the client must send lower-case hex. The empty
        // check keeps a failed hash from matching an empty password field.
        if (expected.isEmpty() || field(r, "password") != expected)
            return fatal("login", 3, QStringLiteral("Špatné jméno nebo heslo."));
        // Id128 gives 32 hex digits without braces or dashes, and the first 16 become the token.
        // Each login adds another one, and earlier tokens of the same user stay valid.
        const QString token = QUuid::createUuid().toString(QUuid::Id128).left(16);
        m_tokens.insert(token, it.key());
        return xmlReply("<status>OK</status><token>" + token.toUtf8() + "</token><app_version>30</app_version>");
    }

    SandboxResponse search(const SandboxRequest &r)
    {
        // Anonymous searches work, as on the real service.
        QList<FileCatalogue::File> found = FileCatalogue::search(field(r, "what"));
        // Filtering comes before the total and the paging, so both count videos only.
        if (field(r, "category") == QLatin1String("video"))
            found.removeIf([](const FileCatalogue::File &f) { return !FileCatalogue::isVideo(f); });
        // A stable sort keeps files of equal size, such as re-uploads, in the order the search
        // ranked them. Any other sort value leaves that order untouched.
        if (field(r, "sort") == QLatin1String("largest"))
            std::stable_sort(found.begin(), found.end(),
                             [](const auto &a, const auto &b) { return a.size > b.size; });
        bool ok = false;
        // A missing, non-numeric, zero or negative limit becomes 25.
        int limit = field(r, "limit").toInt(&ok);
        if (!ok || limit <= 0)
            limit = 25;
        const int offset = qMax(0, field(r, "offset").toInt());
        // The total counts all matches, not just this page: with 60 matches, offset 50 and limit
        // 25, it says 60 while the loop writes entries 50 to 59.
        QByteArray body = "<status>OK</status><total>" + QByteArray::number(found.size()) + "</total>";
        for (int i = offset; i < found.size() && i < offset + limit; ++i) {
            const FileCatalogue::File &f = found.at(i);
            // The part after the last dot, so "Film.CZ.MKV" gives "mkv"; a name without a dot
            // comes back whole.
            const QString type = f.name.section(QLatin1Char('.'), -1).toLower();
            const bool video = FileCatalogue::isVideo(f);
            // The .invalid domain is reserved and never resolves, so these pictures cannot be
            // fetched. An empty value selects the bare img element below.
            const QByteArray img = video ? "https://img.webshare.invalid/static/p/" + f.ident.toUtf8() + "-S.jpg" : QByteArray();
            body += "<file><ident>" + f.ident.toUtf8() + "</ident><name>" + xmlEscape(f.name) + "</name><type>"
                    + xmlEscape(type) + "</type>" + (img.isEmpty() ? QByteArray("<img/>") : "<img>" + img + "</img>")
                    + (video ? "<stripe>https://img.webshare.invalid/static/p/" + f.ident.toUtf8() + "-M.jpg</stripe>"
                             : QByteArray("<stripe/>"))
                    + "<stripe_count>" + (video ? "10" : "0") + "</stripe_count><size>" + QByteArray::number(f.size)
                    + "</size><queued>0</queued><positive_votes>" + QByteArray::number(i % 4)
                    + "</positive_votes><negative_votes>0</negative_votes><password>0</password></file>";
        }
        body += "<app_version>30</app_version>";
        return xmlReply(body);
    }

    SandboxResponse fileLink(const SandboxRequest &r)
    {
        // The login check comes before the file checks, so a request without a known token gets
        // code 2 even for an unknown ident.
        if (!m_tokens.contains(field(r, "wst")))
            return fatal("file_link", 2, QStringLiteral("Nejste přihlášen."));
        const FileCatalogue::File *f = FileCatalogue::fileByIdent(field(r, "ident"));
        if (!f)
            return fatal("file_link", 1, QStringLiteral("Soubor nenalezen."));
        if (f->withdrawn)
            return fatal("file_link", 3, QStringLiteral("Soubor byl odstraněn."));
        // Derived from token and ident, so asking again in the same session gives the same link.
        // The 16 hex digits fit the key segment of the download route.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(field(r, "wst").toUtf8() + f->ident.toUtf8(),
                                                                          QCryptographicHash::Sha1).toHex().left(16));
        // Percent-encoding also covers "/", so the file name stays one path segment.
        const QString link = m_server->baseUrl() + QStringLiteral("/webshare/dl/") + f->ident + QLatin1Char('/') + key
                             + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(f->name));
        return xmlReply("<status>OK</status><link>" + xmlEscape(link) + "</link><app_version>30</app_version>");
    }

    SandboxResponse userData(const SandboxRequest &r)
    {
        // An unknown token yields an empty user name, which is the sign of not being logged in.
        const QString user = m_tokens.value(field(r, "wst"));
        if (user.isEmpty())
            return fatal("user_data", 1, QStringLiteral("Nejste přihlášen."));
        const bool vip = m_accounts.value(user).vip;
        // The remainder is 0 to 899999, so the id always has six digits, from 100000 to 999999.
        return xmlReply("<status>OK</status><id>" + QByteArray::number(qHash(user) % 900000 + 100000) + "</id><ident>"
                        + user.toUtf8() + "01</ident><username>" + xmlEscape(user) + "</username><email>" + xmlEscape(user)
                        + "@example.invalid</email><points>0</points><files>0</files><bytes>0</bytes><tester>0</tester>"
                        + "<vip>" + (vip ? "1" : "0") + "</vip><vip_days>" + (vip ? "30" : "0") + "</vip_days>"
                        + "<vip_until>" + (vip ? "2027-01-14 09:00:00" : "") + "</vip_until>"
                        + "<email_verified>1</email_verified><app_version>30</app_version>");
    }

    SandboxServer *m_server = nullptr;
    // Keyed by user name, filled in install() and only read afterwards.
    QHash<QString, Account> m_accounts;
    // Held in memory only, so tokens do not outlast the module.
    QHash<QString, QString> m_tokens; // token -> user
};

LUMOVKA_SANDBOX_MODULE(WebshareModule)
