/*
 * Searches a video site by reading its HTML pages and extracts a playable address from a video's
 * page. search downloads result pages one after another, has each parsed on a worker thread by
 * parseResultPage and pairs titles, links and sizes by index; getStreamUrl handles a single page
 * in the same way with parseVideoPage. Both parsers go through parseHtml, which refuses pages that
 * are too large or too deep before gumbo builds a tree. Network failures and unreadable result
 * pages are thrown as runtime_error, while a status other than 200 ends the work without one.
 */
#include "PrehrajtoProvider.h"

#include "AppConfig.h"
#include "Http.h"
#include "HttpText.h"
#include "MediaAddress.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <gumbo.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr int kPageTimeoutMs = 15000;
// Pages are read up to the size the parser accepts; a larger one stops
// downloading there and fails as a network error.
constexpr Http::Limits kPageLimits{.idleTimeoutMs = kPageTimeoutMs, .maxBodyBytes = PrehrajtoProvider::kMaxPageBytes};

// Parse errors are not kept: gumbo copies the open-element stack into every
// error it records, which makes a broken page cost gigabytes.
const GumboOptions &parserOptions()
{
    static const GumboOptions options = [] {
        GumboOptions o = kGumboDefaultOptions;
        o.max_errors = 0;
        o.stop_on_first_error = false;
        return o;
    }();
    return options;
}

struct GumboDeleter
{
    // Gumbo frees memory through the deallocator in the options, so these must be the options the
    // tree was parsed with.
    void operator()(GumboOutput *output) const { gumbo_destroy_output(&parserOptions(), output); }
};
using HtmlDocument = std::unique_ptr<GumboOutput, GumboDeleter>;

// None for a page too large or nested too deeply to be read safely.
HtmlDocument parseHtml(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    // Size is measured in UTF-8 bytes, the form gumbo reads, and this cheap test comes before the
    // scan. Depth has to be checked beforehand, because walk and appendText recurse once per level
    // of the tree.
    if (utf8.size() > PrehrajtoProvider::kMaxPageBytes
        || PrehrajtoProvider::nestsDeeperThan(utf8, PrehrajtoProvider::kMaxNestingDepth))
        return nullptr;
    // The tree's original_text pointers refer to utf8, which is gone after the return. Callers may
    // read only what gumbo copied into the tree, such as node text and attribute values.
    return HtmlDocument(gumbo_parse_with_options(&parserOptions(), utf8.constData(), utf8.size()));
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

// Elements that never hold others.
bool isVoidElement(const QByteArray &name)
{
    static const QList<QByteArray> names{"area", "base", "br", "col", "embed", "hr", "img", "input",
                                         "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return names.contains(name);
}

// Elements whose end tag may be left out: the next sibling closes them.
bool closesImplicitly(const QByteArray &name)
{
    static const QList<QByteArray> names{"p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th",
                                         "tbody", "thead", "tfoot", "colgroup", "caption", "rb", "rt",
                                         "rtc", "rp", "html", "head", "body"};
    return names.contains(name);
}

// Elements whose content is text up to their own end tag.
bool holdsRawText(const QByteArray &name)
{
    static const QList<QByteArray> names{"script", "style", "textarea", "title", "xmp", "iframe",
                                         "noembed", "noframes", "plaintext"};
    return names.contains(name);
}

// A player script lists a handful of sources; an entry is a short object.
constexpr int kMaxSources = 64;
constexpr qsizetype kEntryWindow = 1024;

// The vertical resolution an entry of the player script names.
int qualityOf(const QString &text)
{
    static const QRegularExpression labelled(u"(\\d{3,4})[pP]\\b"_s);
    static const QRegularExpression numeric(u"\\b(?:res|height|quality)[\"']?\\s*:\\s*[\"']?(\\d{3,4})\\b"_s);
    static const QRegularExpression ultra(u"\\b(?:4k|uhd)\\b"_s, QRegularExpression::CaseInsensitiveOption);
    // A label such as 1080p is tried first, then a field such as height: 720, then 4k or uhd as
    // 2160. Zero means that no quality was named.
    QRegularExpressionMatch m = labelled.match(text);
    if (!m.hasMatch())
        m = numeric.match(text);
    if (m.hasMatch())
        return m.captured(1).toInt();
    return ultra.match(text).hasMatch() ? 2160 : 0;
}

// Whether the element's class attribute holds the class as one of its tokens.
bool hasClass(const GumboElement &element, const char *cls)
{
    const GumboAttribute *attr = gumbo_get_attribute(&element.attributes, "class");
    if (!attr)
        return false;
    // Comparing whole tokens keeps a longer class such as video__title-large from passing for
    // video__title.
    const QStringList tokens = QString::fromUtf8(attr->value).split(QRegularExpression(u"\\s+"_s),
                                                                    Qt::SkipEmptyParts);
    return tokens.contains(QLatin1String(cls));
}

// Pre-order walk over the element nodes.
void walk(const GumboNode *node, const std::function<void(const GumboElement &)> &visit)
{
    // Text and comment nodes end the walk here: they keep their data in another member of the
    // union, so reading v.element for them would be invalid.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT)
        return;
    const GumboVector *children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
        children = &node->v.document.children;
    } else {
        visit(node->v.element);
        children = &node->v.element.children;
    }
    for (unsigned i = 0; i < children->length; ++i)
        walk(static_cast<const GumboNode *>(children->data[i]), visit);
}

void appendText(const GumboNode *node, QString &out)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        out += QString::fromUtf8(node->v.text.text);
        break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        for (unsigned i = 0; i < node->v.element.children.length; ++i)
            appendText(static_cast<const GumboNode *>(node->v.element.children.data[i]), out);
        break;
    default:
        break;
    }
}

// Joins the text of all descendants in document order without separators: A followed by a nested B
// gives AB.
QString textOf(const GumboElement &element)
{
    QString out;
    for (unsigned i = 0; i < element.children.length; ++i)
        appendText(static_cast<const GumboNode *>(element.children.data[i]), out);
    return out;
}

// Pages are parsed on a worker thread. (The futures are made outside the
// coroutines: GCC mishandles lambda temporaries inside coroutine frames.)
QFuture<PrehrajtoProvider::ResultPage> readResultPageInBackground(const QString &html)
{
    return QtConcurrent::run([html] { return PrehrajtoProvider::parseResultPage(html); });
}

QFuture<std::optional<QString>> readVideoPageInBackground(const QString &html, const QUrl &pageUrl)
{
    return QtConcurrent::run([html, pageUrl] { return PrehrajtoProvider::parseVideoPage(html, pageUrl); });
}

QString errorText(const Http::Reply &reply)
{
    return u"Prehrajto request failed: %1"_s.arg(reply.errorString.isEmpty()
                                                                 ? u"no reply"_s
                                                                 : reply.errorString);
}
} // namespace

QString PrehrajtoProvider::searchPageUrl(const QString &base, const QString &query, int page)
{
    // Query "a b" on page 2 gives /hledej/a%20b?vp-page=2 after the base. Encoding keeps a slash
    // or question mark in the query from altering the path.
    return base + u"/hledej/"_s + HttpText::encodeUriComponent(query) + u"?vp-page="_s
           + QString::number(page);
}

// "1.5 GB" gives 1610612736, with 1024 as the step between units. A label without a blank, or one
// whose first part is no number, gives 0.
qint64 PrehrajtoProvider::parseSize(const QString &label)
{
    const QStringList parts = label.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    double value = parts.at(0).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0;
    const QString unit = parts.at(1).toUpper();
    double bytes = value;
    if (unit.contains(QLatin1String("GB")))
        bytes = value * 1024 * 1024 * 1024;
    else if (unit.contains(QLatin1String("MB")))
        bytes = value * 1024 * 1024;
    // Casting a double outside the qint64 range is undefined, so the bounds sit just inside 2^63,
    // about 9.22e18.
    if (!(bytes > -9.2e18 && bytes < 9.2e18))
        return 0;
    return static_cast<qint64>(bytes);
}

std::optional<QString> PrehrajtoProvider::resultLink(const QString &base, const QString &href)
{
    const QUrl origin(base);
    QUrl link;
    // A href starting with two slashes names a host of its own, so it must be resolved, not
    // appended; it then meets the origin test below. Appending expects a base without a trailing
    // slash.
    if (href.startsWith(QLatin1Char('/')) && !href.startsWith(u"//"_s))
        link = QUrl(base + href); // the site's links are relative to its root
    else
        link = QUrl(base + QLatin1Char('/')).resolved(QUrl(href));
    // Scheme, host and port must all equal the base's. port(-1) yields -1 for an omitted port, so
    // two addresses without one agree.
    if (!MediaAddress::isWebAddress(link) || !link.userInfo().isEmpty()
        || link.scheme().compare(origin.scheme(), Qt::CaseInsensitive) != 0
        || link.host().compare(origin.host(), Qt::CaseInsensitive) != 0
        || link.port(-1) != origin.port(-1))
        return std::nullopt;
    return link.toString(QUrl::FullyEncoded);
}

bool PrehrajtoProvider::nestsDeeperThan(const QByteArray &html, int limit)
{
    // A rough walk over the tags, linear in the page: an end tag closes the
    // nearest open element of its name (and those inside it), an end tag
    // with no open element of its name is ignored, as the HTML parser does.
    const QByteArray page = html.toLower();
    const char *data = page.constData();
    const qsizetype n = page.size();
    QList<QByteArray> open;
    // Says how often each name is on the open stack; the two must change together.
    QHash<QByteArray, int> openCount;
    qsizetype i = 0;
    while (i < n) {
        if (data[i] != '<' || i + 1 >= n) {
            ++i;
            continue;
        }
        if (i + 3 < n && data[i + 1] == '!' && data[i + 2] == '-' && data[i + 3] == '-') {
            const qsizetype end = page.indexOf("-->", i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const bool closing = data[i + 1] == '/';
        qsizetype k = i + (closing ? 2 : 1);
        if (k >= n || !isAsciiLetter(data[k])) {
            ++i;
            continue;
        }
        const qsizetype nameStart = k;
        while (k < n && isNameChar(data[k]))
            ++k;
        const QByteArray name = page.mid(nameStart, k - nameStart);
        const qsizetype end = page.indexOf('>', k);
        if (end < 0)
            break;
        i = end + 1;
        // These names are left out for start and end tags alike, so a thousand unclosed li
        // elements in a row do not count as a thousand levels.
        if (isVoidElement(name) || closesImplicitly(name))
            continue;
        if (closing) {
            // Without this test a stray end tag would empty the whole stack and hide real depth.
            // The count also gives the answer without searching the stack.
            if (openCount.value(name) == 0)
                continue;
            // With div, span, b open, an end tag for div removes b, span and div. An element is
            // pushed and popped at most once, which keeps the scan linear.
            while (!open.isEmpty()) {
                const QByteArray top = open.takeLast();
                --openCount[top];
                if (top == name)
                    break;
            }
            continue;
        }
        if (holdsRawText(name)) {
            // Jumps to the end tag so that markup inside scripts isn't counted. The element was
            // never pushed, so its end tag is then ignored as having no open partner.
            const qsizetype close = page.indexOf("</" + name, i);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (data[end - 1] == '/')
            continue; // written as self-closing
        open.append(name);
        ++openCount[name];
        // Exactly limit open elements still pass; one more stops the scan early.
        if (open.size() > limit)
            return true;
    }
    return false;
}

PrehrajtoProvider::ResultPage PrehrajtoProvider::parseResultPage(const QString &html)
{
    ResultPage page;
    const HtmlDocument doc = parseHtml(html);
    if (!doc) {
        // Tells a refused page from one without results: search throws for the first and stops
        // quietly for the second.
        page.unreadable = true;
        return page;
    }
    // Titles, sizes and links land in separate lists in document order, and search matches them by
    // index.
    walk(doc->document, [&page](const GumboElement &el) {
        switch (el.tag) {
        case GUMBO_TAG_H3:
            if (hasClass(el, "video__title"))
                page.titles.append(textOf(el).trimmed());
            break;
        case GUMBO_TAG_DIV:
            if (hasClass(el, "video__tag--size"))
                page.sizes.append(textOf(el).trimmed());
            if (hasClass(el, "pagination-more"))
                page.hasMore = true;
            break;
        case GUMBO_TAG_A:
            if (hasClass(el, "video--link")) {
                const GumboAttribute *href = gumbo_get_attribute(&el.attributes, "href");
                // A link without href still takes a slot, or later links would move to the wrong
                // titles.
                page.links.append(href ? std::optional<QString>(QString::fromUtf8(href->value)) : std::nullopt);
            }
            break;
        default:
            break;
        }
    });
    return page;
}

QList<PrehrajtoProvider::VideoSource> PrehrajtoProvider::parseVideoSources(const QString &html)
{
    static const QRegularExpression marker(u"\\bvar\\s+sources\\s*=\\s*\\[|\\bvideos\\.push\\s*\\("_s);
    // file: "…" or src: "…", any white space around the colon, the address
    // within one line.
    static const QRegularExpression addressPattern(u"\\b(?:file|src)[\"']?\\s*:\\s*(?:\"([^\"\\n]*)\"|'([^'\\n]*)')"_s);
    QList<VideoSource> sources;
    const HtmlDocument doc = parseHtml(html);
    if (!doc)
        return sources;
    walk(doc->document, [&sources](const GumboElement &el) {
        // The first script that yields an address wins; later ones are skipped because sources is
        // no longer empty.
        if (!sources.isEmpty() || el.tag != GUMBO_TAG_SCRIPT)
            return;
        const QString text = textOf(el);
        if (!marker.match(text).hasMatch())
            return;
        auto it = addressPattern.globalMatch(text);
        while (it.hasNext() && sources.size() < kMaxSources) {
            const QRegularExpressionMatch m = it.next();
            // The entry around the address: from the brace before it to the
            // brace after it, looked for nearby only.
            const QStringView all(text);
            const qsizetype windowStart = qMax<qsizetype>(0, m.capturedStart() - kEntryWindow);
            const QStringView before = all.mid(windowStart, m.capturedStart() - windowStart);
            const QStringView after = all.mid(m.capturedEnd(), kEntryWindow);
            const qsizetype open = before.lastIndexOf(QLatin1Char('{'));
            const qsizetype close = after.indexOf(QLatin1Char('}'));
            VideoSource source;
            // One of the two groups holds the address, depending on the quote used. Script strings
            // may write a slash as \/, which is undone here.
            source.address = (m.hasCaptured(1) ? m.captured(1) : m.captured(2)).replace(u"\\/"_s, u"/"_s);
            // The address itself may hold digits and a "p": leave it out.
            source.quality = qualityOf((open < 0 ? QStringView() : before.mid(open)).toString() + QLatin1Char(' ')
                                       + (close < 0 ? after : after.left(close)).toString());
            sources.append(source);
        }
    });
    return sources;
}

std::optional<QString> PrehrajtoProvider::parseVideoPage(const QString &html, const QUrl &pageUrl)
{
    std::optional<QString> best;
    // Starting at -1 lets an entry of unknown quality 0 win when there is no better one. The
    // strict comparison below keeps the first of equals: 720, 1080, 1080 picks the second entry.
    int bestQuality = -1;
    for (const VideoSource &source : parseVideoSources(html)) {
        const QUrl address(source.address);
        QString absolute = source.address;
        if (address.isRelative()) {
            if (pageUrl.isEmpty())
                continue;
            absolute = pageUrl.resolved(address).toString(QUrl::FullyEncoded);
        }
        if (!MediaAddress::isWebAddress(QUrl(absolute)))
            continue;
        if (source.quality > bestQuality) {
            best = absolute;
            bestQuality = source.quality;
        }
    }
    return best;
}

// query is taken by value because the coroutine can outlive the caller's statement: a reference
// could dangle after the first co_await.
QCoro::Task<QList<RawStreamItem>> PrehrajtoProvider::search(QString query)
{
    const QString base = AppConfig::instance().prehrajtoBase;
    QList<RawStreamItem> items;
    for (int page = 1; items.size() < kMaxItems; ++page) {
        QNetworkRequest request(QUrl(searchPageUrl(base, query, page)));
        const Http::Reply reply = co_await Http::get(request, kPageLimits);
        if (reply.networkFailed())
            throw std::runtime_error(errorText(reply).toStdString());
        // Items from earlier pages are kept: a 404 on page 3 returns pages 1 and 2. A network
        // failure above discards them by throwing.
        if (reply.status != 200)
            break;
        const QFuture<ResultPage> parsing = readResultPageInBackground(
            HttpText::decode(reply.header("Content-Type"), reply.body));
        const ResultPage result = co_await parsing;
        if (result.unreadable)
            throw std::runtime_error(u"Prehrajto result page %1 is nested too deeply to read"_s.arg(page).toStdString());
        if (result.titles.isEmpty())
            break;
        // Index i is used for both lists below, so fewer links than titles would read past the
        // end.
        if (result.links.size() < result.titles.size())
            throw std::runtime_error(u"Prehrajto result page %1 has %2 titles but %3 links"_s
                                         .arg(page).arg(result.titles.size()).arg(result.links.size())
                                         .toStdString());
        for (int i = 0; i < result.titles.size() && items.size() < kMaxItems; ++i) {
            const std::optional<QString> link = resultLink(base, result.links.at(i).value_or(QString()));
            if (!link) {
                qInfo().noquote() << u"PrehrajtoProvider: Skipped a result leading off the site: "_s
                                         + result.links.at(i).value_or(QString()).left(200);
                continue;
            }
            RawStreamItem item;
            item.name = result.titles.at(i);
            item.link = *link;
            item.sizeLabel = i < result.sizes.size() ? result.sizes.at(i) : u"0 MB"_s;
            item.sizeBytes = parseSize(item.sizeLabel);
            item.sourceId = u"prehrajto"_s;
            items.append(item);
        }
        if (!result.hasMore)
            break;
    }
    co_return items;
}

// Returns nullopt both for a status other than 200 and for a page without a usable address; a
// network failure throws instead.
QCoro::Task<std::optional<QString>> PrehrajtoProvider::getStreamUrl(QString link)
{
    QNetworkRequest request{QUrl(link)};
    const Http::Reply reply = co_await Http::get(request, kPageLimits);
    if (reply.networkFailed())
        throw std::runtime_error(errorText(reply).toStdString());
    if (reply.status != 200)
        co_return std::nullopt;
    // The reply's own address is the base for relative sources, with link as the fallback when it
    // is empty.
    const QFuture<std::optional<QString>> parsing = readVideoPageInBackground(
        HttpText::decode(reply.header("Content-Type"), reply.body), reply.url.isEmpty() ? QUrl(link) : reply.url);
    const std::optional<QString> address = co_await parsing;
    co_return address;
}
