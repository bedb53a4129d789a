#include "PrehrajtoProvider.h"

#include "AppConfig.h"
#include "Http.h"
#include "HttpText.h"

#include <QDebug>
#include <QRegularExpression>
#include <gumbo.h>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr int kPageTimeoutMs = 15000;

struct GumboDeleter
{
    void operator()(GumboOutput *output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};
using HtmlDocument = std::unique_ptr<GumboOutput, GumboDeleter>;

HtmlDocument parseHtml(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    return HtmlDocument(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), utf8.size()));
}

// Whether the element's class attribute holds the class as one of its tokens.
bool hasClass(const GumboElement &element, const char *cls)
{
    const GumboAttribute *attr = gumbo_get_attribute(&element.attributes, "class");
    if (!attr)
        return false;
    const QStringList tokens = QString::fromUtf8(attr->value).split(QRegularExpression(u"\\s+"_s),
                                                                    Qt::SkipEmptyParts);
    return tokens.contains(QLatin1String(cls));
}

// Pre-order walk over the element nodes.
void walk(const GumboNode *node, const std::function<void(const GumboElement &)> &visit)
{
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

QString textOf(const GumboElement &element)
{
    QString out;
    for (unsigned i = 0; i < element.children.length; ++i)
        appendText(static_cast<const GumboNode *>(element.children.data[i]), out);
    return out;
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
    return base + u"/hledej/"_s + HttpText::encodeUriComponent(query) + u"?vp-page="_s
           + QString::number(page);
}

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
    if (!(bytes > -9.2e18 && bytes < 9.2e18))
        return 0;
    return static_cast<qint64>(bytes);
}

PrehrajtoProvider::ResultPage PrehrajtoProvider::parseResultPage(const QString &html)
{
    ResultPage page;
    const HtmlDocument doc = parseHtml(html);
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
                page.links.append(href ? std::optional<QString>(QString::fromUtf8(href->value)) : std::nullopt);
            }
            break;
        default:
            break;
        }
    });
    return page;
}

std::optional<QString> PrehrajtoProvider::parseVideoPage(const QString &html)
{
    static const QRegularExpression filePattern(u"\\bfile: \"(.*?)\""_s);
    const HtmlDocument doc = parseHtml(html);
    std::optional<QString> result;
    walk(doc->document, [&result](const GumboElement &el) {
        if (result || el.tag != GUMBO_TAG_SCRIPT)
            return;
        const QString text = textOf(el);
        if (!text.contains(QLatin1String("var sources = [")))
            return;
        const QRegularExpressionMatch m = filePattern.match(text);
        if (m.hasMatch())
            result = m.captured(1);
    });
    return result;
}

QCoro::Task<QList<RawStreamItem>> PrehrajtoProvider::search(QString query)
{
    const QString base = AppConfig::instance().prehrajtoBase;
    QList<RawStreamItem> items;
    for (int page = 1; items.size() < kMaxItems; ++page) {
        QNetworkRequest request(QUrl(searchPageUrl(base, query, page)));
        const Http::Reply reply = co_await Http::get(request, kPageTimeoutMs);
        if (reply.networkFailed())
            throw std::runtime_error(errorText(reply).toStdString());
        if (reply.status != 200)
            break;
        const ResultPage result = parseResultPage(HttpText::decode(reply.header("Content-Type"), reply.body));
        if (result.titles.isEmpty())
            break;
        if (result.links.size() < result.titles.size())
            throw std::runtime_error(u"Prehrajto result page %1 has %2 titles but %3 links"_s
                                         .arg(page).arg(result.titles.size()).arg(result.links.size())
                                         .toStdString());
        for (int i = 0; i < result.titles.size() && items.size() < kMaxItems; ++i) {
            RawStreamItem item;
            item.name = result.titles.at(i);
            item.link = base + result.links.at(i).value_or(QString());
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

QCoro::Task<std::optional<QString>> PrehrajtoProvider::getStreamUrl(QString link)
{
    QNetworkRequest request{QUrl(link)};
    const Http::Reply reply = co_await Http::get(request, kPageTimeoutMs);
    if (reply.networkFailed())
        throw std::runtime_error(errorText(reply).toStdString());
    if (reply.status != 200)
        co_return std::nullopt;
    co_return parseVideoPage(HttpText::decode(reply.header("Content-Type"), reply.body));
}
