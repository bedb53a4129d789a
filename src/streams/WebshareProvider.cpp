#include "WebshareProvider.h"

#include "AppConfig.h"
#include "Http.h"
#include "HttpText.h"
#include "Md5Crypt.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr int kApiTimeoutMs = 15000;

const QRegularExpression &tagPattern(const QString &tag)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(tag);
    if (it == cache.end()) {
        const QString esc = QRegularExpression::escape(tag);
        it = cache.insert(tag, QRegularExpression(u"<%1(?:\\s[^>]*)?>(.*?)</%1\\s*>"_s.arg(esc),
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::DotMatchesEverythingOption));
    }
    return *it;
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

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

WebshareProvider::WebshareProvider(QString username, QString password)
    : m_username(std::move(username)), m_password(std::move(password))
{
}

std::optional<QString> WebshareProvider::extractTag(const QString &xml, const QString &tag)
{
    const QRegularExpressionMatch m = tagPattern(tag).match(xml);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

QString WebshareProvider::sizeLabel(qint64 bytes)
{
    const double mb = static_cast<double>(bytes) / 1048576.0;
    if (mb >= 1024.0)
        return QString::number(mb / 1024.0, 'f', 1) + u" GB"_s;
    return QString::number(std::llround(mb)) + u" MB"_s;
}

QList<RawStreamItem> WebshareProvider::parseSearchReply(const QString &xml)
{
    QList<RawStreamItem> items;
    auto it = tagPattern(u"file"_s).globalMatch(xml);
    while (it.hasNext()) {
        const QString file = it.next().captured(1);
        const auto ident = extractTag(file, u"ident"_s);
        const auto name = extractTag(file, u"name"_s);
        const auto size = extractTag(file, u"size"_s);
        if (!ident || !name || !size)
            continue;
        bool ok = false;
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
    std::stable_sort(items.begin(), items.end(),
                     [](const RawStreamItem &a, const RawStreamItem &b) { return a.sizeBytes > b.sizeBytes; });
    return items;
}

std::optional<QString> WebshareProvider::finishStreamAddress(const QString &address, const QString &token)
{
    if (address.contains(QLatin1String("error=UNKNOWN")))
        return std::nullopt;
    const bool playable = address.endsWith(QLatin1String(".mp4")) || address.endsWith(QLatin1String(".mkv"))
                          || address.endsWith(QLatin1String(".webm")) || address.contains(QLatin1String(".m3u8"));
    if (!playable)
        return std::nullopt;
    if (address.contains(QLatin1String("wst=")))
        return address;
    const QChar sep = address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return address + sep + u"wst="_s + token;
}

QCoro::Task<QString> WebshareProvider::apiCall(QString method, Fields fields)
{
    if (hasValidToken())
        fields.append({u"wst"_s, *m_wst});
    const QUrl url(AppConfig::instance().webshareApiBase + method + QLatin1Char('/'));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    request.setRawHeader("Accept", "text/xml; charset=UTF-8");
    const Http::Reply reply = co_await Http::send(Http::Method::Post, request, HttpText::formBody(fields), kApiTimeoutMs);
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
    try {
        const QString saltReply = co_await apiCall(u"salt"_s, formFields(u"username_or_email"_s, username));
        const auto salt = extractTag(saltReply, u"salt"_s);
        if (!salt || salt->isEmpty()) {
            qInfo().noquote() << u"WebshareProvider: Login failed: no salt for this account"_s;
            co_return false;
        }
        const QString crypt = Md5Crypt::hash(password, *salt);
        const QString hash = Md5Crypt::sha1Hex(crypt);
        const QString reply = co_await apiCall(u"login"_s, formFields(u"username_or_email"_s, username, u"password"_s, hash,
                                                                    u"keep_logged_in"_s, u"1"_s));
        if (reply.contains(QLatin1String("<status>OK</status>"))) {
            m_wst = extractTag(reply, u"token"_s);
            const bool ok = hasValidToken();
            qInfo().noquote() << (ok ? u"WebshareProvider: Logged in"_s
                                     : u"WebshareProvider: Login gave no token"_s);
            co_return ok;
        }
        qInfo().noquote() << u"WebshareProvider: Login failed: credentials refused"_s;
        co_return false;
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Login exception: "_s + errorText(e);
        co_return false;
    }
}

QCoro::Task<void> WebshareProvider::ensureLoggedIn()
{
    if (!m_wst.has_value())
        co_await login(m_username, m_password);
}

QCoro::Task<QList<RawStreamItem>> WebshareProvider::search(QString query)
{
    co_await ensureLoggedIn();
    try {
        const QString reply = co_await apiCall(u"search"_s, formFields(u"what"_s, query, u"sort"_s, u"largest"_s,
                                                                     u"limit"_s, u"100"_s));
        co_return parseSearchReply(reply);
    } catch (const std::exception &e) {
        qInfo().noquote() << u"WebshareProvider: Search exception: "_s + errorText(e);
        co_return QList<RawStreamItem>{};
    }
}

QCoro::Task<std::optional<QString>> WebshareProvider::getStreamUrl(QString link)
{
    co_await ensureLoggedIn();
    if (!hasValidToken())
        co_return std::nullopt;
    QString ident = link;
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
