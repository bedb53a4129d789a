#pragma once

#include "StorageProvider.h"

#include <QString>
#include <QUrl>
#include <optional>

// The Prehrajto video site, read from its search result pages and video
// pages (it has no API and needs no account).
class PrehrajtoProvider : public AbstractStorageProvider
{
public:
    static constexpr int kMaxItems = 30;
    // Pages beyond these bounds are not read at all: the HTML parser's cost
    // grows with the page and, steeply, with how deeply elements nest.
    static constexpr qsizetype kMaxPageBytes = 2 * 1024 * 1024;
    static constexpr int kMaxNestingDepth = 400;

    QString id() const override { return QStringLiteral("prehrajto"); }
    QString name() const override { return QStringLiteral("Přehraj.to"); }

    // Up to 30 hits in page order. Throws on network failures and on a
    // result page with fewer links than titles.
    QCoro::Task<QList<RawStreamItem>> search(QString query) override;
    // The best playable address of the video page's player script, or none.
    // Network failures propagate.
    QCoro::Task<std::optional<QString>> getStreamUrl(QString link) override;

    static QString searchPageUrl(const QString &base, const QString &query, int page);
    static qint64 parseSize(const QString &label);
    // A result's video page: base + href read as an address, which must stay
    // on the base's scheme, host and port (no user part); none otherwise.
    static std::optional<QString> resultLink(const QString &base, const QString &href);
    // Whether elements nest deeper than the limit, judged from the tags
    // alone (elements whose end tags may be left out do not count).
    static bool nestsDeeperThan(const QByteArray &html, int limit);

    struct ResultPage
    {
        QStringList titles;
        QStringList sizes;
        QList<std::optional<QString>> links; // "href" of each link, none when absent
        bool hasMore = false;
        bool unreadable = false;             // too large or nested too deeply
    };
    static ResultPage parseResultPage(const QString &html);

    // One address listed by the player script ("file: ..." in
    // "var sources = [...]", or "src: ..." in "videos.push({...})") and the
    // vertical resolution its entry names (0 when none).
    struct VideoSource
    {
        QString address;
        int quality = 0;
    };
    // The sources of the first player script that lists any, in page order.
    static QList<VideoSource> parseVideoSources(const QString &html);
    // The highest-quality source (the first among equals) whose address,
    // resolved against the page's own address, is http or https.
    static std::optional<QString> parseVideoPage(const QString &html, const QUrl &pageUrl = {});
};
