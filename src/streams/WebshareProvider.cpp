/*
 * Talks to the Webshare web API: it logs in, searches for videos, reads account data and turns a
 * stored link into a playable address. Each public request first makes sure a login was tried,
 * then posts a form through apiCall, which adds the session token when there is one, and picks the
 * answer out of the XML reply. The token in m_wst is the state the calls share, and checkLogin
 * sets it. Failures are logged and come back as an empty list, none or a login outcome, so
 * exceptions from apiCall do not reach the callers.
 */
#include "WebshareProvider.h"

#include "AppConfig.h"
#include "Http.h"
#include "HttpText.h"
#include "MediaAddress.h"
#include "Md5Crypt.h"

#include "StreamProcessingService.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr int kApiTimeoutMs = 15000;
// More files than a search can ask for (limit 100): the rest is ignored.
constexpr int kMaxFiles = 1000;

// XML names are case-sensitive to the reader, so this is what lets "File" and "file" count as the
// same tag.
bool sameName(QStringView name, const QString &tag)
{
    return name.compare(tag, Qt::CaseInsensitive) == 0;
}

// The text of the current element, child elements' text included. Leaves
// the reader on the element's end (or on an error).
QString elementText(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

// Form fields in the given order. (Kept out of the coroutines: GCC mishandles
// initializer lists inside coroutine frames.)
template<typename... Rest>
WebshareProvider::Fields formFields(const QString &key, const QString &value, const Rest &...rest)
{
    WebshareProvider::Fields out;
    out.append(qMakePair(key, value));
    if constexpr (sizeof...(rest) > 0)
        out += formFields(rest...);
    return out;
}

// Search replies are read on a worker thread. (Made outside the coroutines:
// GCC mishandles lambda temporaries inside coroutine frames.)
QFuture<QList<RawStreamItem>> readSearchReplyInBackground(const QString &xml)
{
    // The text is captured by value, so the worker has its own hold on it whatever happens to the
    // caller's variable.
    return QtConcurrent::run([xml] { return WebshareProvider::parseSearchReply(xml); });
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

WebshareProvider::WebshareProvider(QString username, QString password)
    : m_username(std::move(username)), m_password(std::move(password))
{
}

// Takes the first match in document order at any depth, so an outer element wins over a later
// inner one. Reading stops there, and damage further on in the reply goes unnoticed. An element
// that is present but empty gives an empty text, not none, and callers that need content must test
// for both.
std::optional<QString> WebshareProvider::extractTag(const QString &xml, const QString &tag)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || !sameName(reader.name(), tag))
            continue;
        const QString text = elementText(reader);
        if (reader.hasError())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QString WebshareProvider::sizeLabel(qint64 bytes)
{
    // Units are powers of 1024: 734003200 bytes give "700 MB" and 1503238554 bytes give "1.4 GB".
    // The unit is chosen before rounding, so 1023.6 MB is shown as "1024 MB" and not as "1.0 GB".
    const double mb = static_cast<double>(bytes) / 1048576.0;
    if (mb >= 1024.0)
        return QString::number(mb / 1024.0, 'f', 1) + u" GB"_s;
    return QString::number(std::llround(mb)) + u" MB"_s;
}

QList<RawStreamItem> WebshareProvider::parseSearchReply(const QString &xml)
{
    QList<RawStreamItem> items;
    QXmlStreamReader reader(xml);
    // The cap counts accepted files in reply order and applies before the sort, so what lies
    // beyond it is dropped whatever its size.
    while (!reader.atEnd() && items.size() < kMaxFiles) {
        reader.readNext();
        if (!reader.isStartElement() || !sameName(reader.name(), u"file"_s))
            continue;
        // The first "ident", "name" and "size" among the file's children.
        std::optional<QString> ident, name, size;
        while (reader.readNextStartElement()) {
            const QString child = reader.name().toString().toLower();
            // Read for unknown children too. It moves the reader to the child's end, which keeps
            // the loop among the file's direct children; without it the next step would descend
            // into the child.
            const QString text = elementText(reader);
            std::optional<QString> *slot = child == QLatin1String("ident") ? &ident
                                           : child == QLatin1String("name") ? &name
                                           : child == QLatin1String("size") ? &size
                                                                            : nullptr;
            // A repeated child does not overwrite the first value, even when that value is empty.
            if (slot && !*slot)
                *slot = text;
        }
        if (reader.hasError())
            break; // a file cut short counts as absent
        // All three elements must be present, though an empty one passes.
        if (!ident || !name || !size)
            continue;
        bool ok = false;
        // An unreadable size does not cost the hit: it stays with 0 bytes and the label "0 MB",
        // and sorts behind the files with a known size.
        qint64 bytes = size->trimmed().toLongLong(&ok);
        if (!ok)
            bytes = 0;
        RawStreamItem item;
        item.name = *name;
        item.sizeBytes = bytes;
        item.sizeLabel = sizeLabel(bytes);
        item.link = u"webshare://"_s + *ident;
        item.sourceId = u"webshare"_s;
        items.append(item);
    }
    // Largest first, and files of equal size keep the order of the reply.
    std::stable_sort(items.begin(), items.end(),
                     [](const RawStreamItem &a, const RawStreamItem &b) { return a.sizeBytes > b.sizeBytes; });
    return items;
}

WebshareAccountInfo WebshareProvider::parseAccountInfo(const QString &xml)
{
    WebshareAccountInfo info;
    info.username = extractTag(xml, u"username"_s).value_or(QString());
    info.vip = extractTag(xml, u"vip"_s).value_or(QString()).trimmed() == QLatin1String("1");
    // Days count only together with an active VIP flag. A missing, unreadable or negative number
    // becomes 0.
    info.vipDays = info.vip ? qMax(0, extractTag(xml, u"vip_days"_s).value_or(QString()).trimmed().toInt()) : 0;
    return info;
}

std::optional<QString> WebshareProvider::finishStreamAddress(const QString &address, const QString &token)
{
    // The service can answer with an address that carries an error in its text, so this is tested
    // before the address is judged as a link.
    if (address.contains(QLatin1String("error=UNKNOWN")))
        return std::nullopt;
    if (!MediaAddress::isWebAddress(QUrl(address, QUrl::StrictMode)))
        return std::nullopt;
    // Links end with the file's own name, in its own case.
    const QString lower = address.toLower();
    // A video extension must be the very end of the address, while ".m3u8" may stand anywhere in
    // it, for example before a query part.
    const bool playable = StreamProcessingService::hasVideoEnding(lower) || lower.contains(QLatin1String(".m3u8"));
    if (!playable)
        return std::nullopt;
    // An address that already carries a token is returned as it is, so a second one is not added.
    if (address.contains(QLatin1String("wst=")))
        return address;
    // An address ending in "a.mkv" gets "?wst=" and the token, and one ending in "a.m3u8?x=1" gets
    // "&wst=" and the token, since a query part is introduced by one question mark.
    const QChar sep = address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return address + sep + u"wst="_s + token;
}

// Throws unless the reply has status 200, so callers wrap it in a try block. The parameters are
// taken by value because a coroutine keeps its own copies across suspension, where references
// could dangle. The token is appended to that copy and the caller's fields stay as they were.
QCoro::Task<QString> WebshareProvider::apiCall(QString method, Fields fields)
{
    if (hasValidToken())
        fields.append({u"wst"_s, *m_wst});
    const QUrl url(AppConfig::instance().webshareApiBase + method + QLatin1Char('/'));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    request.setRawHeader("Accept", "text/xml; charset=UTF-8");
    const Http::Reply reply = co_await Http::send(Http::Method::Post, request, HttpText::formBody(fields),
                                                 Http::Limits{.idleTimeoutMs = kApiTimeoutMs, .maxBodyBytes = kMaxReplyBytes});
    if (reply.status != 200) {
        QString what = u"Webshare API error %1 for %2"_s.arg(reply.status).arg(method);
        if (reply.networkFailed() && !reply.errorString.isEmpty())
            what += u" ("_s + Http::maskSecrets(reply.errorString) + QLatin1Char(')');
        throw std::runtime_error(what.toStdString());
    }
    co_return HttpText::decode(reply.header("Content-Type"), reply.body);
}

QCoro::Task<bool> WebshareProvider::login(QString username, QString password)
{
    const LoginOutcome outcome = co_await checkLogin(std::move(username), std::move(password));
    co_return outcome == LoginOutcome::LoggedIn;
}

QCoro::Task<WebshareProvider::LoginOutcome> WebshareProvider::checkLogin(QString username, QString password)
{
    try {
        const QString saltReply = co_await apiCall(u"salt"_s, formFields(u"username_or_email"_s, username));
        const auto salt = extractTag(saltReply, u"salt"_s);
        // The login needs the account's salt first, so a reply without one ends it as Refused,
        // before a password hash is made.
        if (!salt || salt->isEmpty()) {
            qInfo().noquote() << u"WebshareProvider: Login failed: no salt for this account"_s;
            co_return LoginOutcome::Refused;
        }
        // The password is hashed with the salt by MD5-crypt and that result again by SHA-1. The
        // login request carries the final hex text, so the order of the two steps and the exact
        // salt decide whether the server accepts it.
        const QString crypt = Md5Crypt::hash(password, *salt);
        const QString hash = Md5Crypt::sha1Hex(crypt);
        const QString reply = co_await apiCall(u"login"_s, formFields(u"username_or_email"_s, username, u"password"_s, hash,
                                                                    u"keep_logged_in"_s, u"1"_s));
        // A reply without any status compares unequal to "OK" and counts as refused.
        if (extractTag(reply, u"status"_s) == QLatin1String("OK")) {
            m_wst = extractTag(reply, u"token"_s);
            const bool ok = hasValidToken();
            qInfo().noquote() << (ok ? u"WebshareProvider: Logged in"_s
                                     : u"WebshareProvider: Login gave no token"_s);
            // An "OK" without a usable token is reported as Unreachable, because the credentials
            // themselves were not turned down.
            co_return ok ? LoginOutcome::LoggedIn : LoginOutcome::Unreachable;
        }
        qInfo().noquote() << u"WebshareProvider: Login failed: credentials refused"_s;
        co_return LoginOutcome::Refused;
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Login exception: "_s + errorText(e);
        co_return LoginOutcome::Unreachable;
    }
}

QCoro::Task<void> WebshareProvider::ensureLoggedIn()
{
    // The outcome is dropped, so callers that depend on a token check hasValidToken afterwards.
    // When a request throws, m_wst stays without a value and the next call tries the login again.
    if (!m_wst.has_value())
        co_await login(m_username, m_password);
}

QCoro::Task<QList<RawStreamItem>> WebshareProvider::search(QString query)
{
    // There is no token check here: after a failed login the search is still sent, just without a
    // token.
    co_await ensureLoggedIn();
    try {
        // Only videos: archives and disc images would take the result slots.
        const QString reply = co_await apiCall(u"search"_s, formFields(u"what"_s, query, u"category"_s, u"video"_s,
                                                                     u"sort"_s, u"largest"_s, u"limit"_s, u"100"_s));
        const QFuture<QList<RawStreamItem>> parsing = readSearchReplyInBackground(reply);
        const QList<RawStreamItem> items = co_await parsing;
        co_return items;
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Search exception: "_s + errorText(e);
        co_return QList<RawStreamItem>{};
    }
}

QCoro::Task<std::optional<WebshareAccountInfo>> WebshareProvider::accountInfo()
{
    co_await ensureLoggedIn();
    // None covers a missing login, a reply whose status is not "OK" and a failed request alike;
    // the log tells the last two apart.
    if (!hasValidToken())
        co_return std::nullopt;
    try {
        const QString reply = co_await apiCall(u"user_data"_s, Fields());
        if (extractTag(reply, u"status"_s) != QLatin1String("OK")) {
            qInfo().noquote() << u"WebshareProvider: No account data: "_s
                                     + extractTag(reply, u"message"_s).value_or(u"unknown reason"_s);
            co_return std::nullopt;
        }
        co_return parseAccountInfo(reply);
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Account data exception: "_s + errorText(e);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> WebshareProvider::getStreamUrl(QString link)
{
    co_await ensureLoggedIn();
    if (!hasValidToken())
        co_return std::nullopt;
    QString ident = link;
    // Drops the 11 characters of the prefix that parseSearchReply puts before the ident. A bare
    // ident is accepted too.
    if (ident.startsWith(QLatin1String("webshare://")))
        ident = ident.mid(11);
    try {
        const QString reply = co_await apiCall(u"file_link"_s, formFields(u"ident"_s, ident, u"force_https"_s, u"1"_s,
                                                                        u"download_type"_s, u"video_stream"_s));
        const auto address = extractTag(reply, u"link"_s);
        if (!address) {
            qInfo().noquote() << u"WebshareProvider: No stream link for "_s + ident;
            co_return std::nullopt;
        }
        // Reading the token is valid because of the check at the top of this method. The address
        // is still vetted here, so a reply that holds a link can end in none.
        auto result = finishStreamAddress(*address, *m_wst);
        if (!result) {
            qInfo().noquote() << u"WebshareProvider: Refused stream link "_s + Http::maskSecrets(*address);
            co_return std::nullopt;
        }
        qInfo().noquote() << u"WebshareProvider: Stream link "_s + Http::maskSecrets(*result);
        co_return result;
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Resolve stream URL exception: "_s + errorText(e);
        co_return std::nullopt;
    }
}
