#pragma once

#include "StorageProvider.h"

#include <QString>
#include <optional>

// The Prehrajto video site, read from its search result pages and video
// pages (it has no API and needs no account).
class PrehrajtoProvider : public AbstractStorageProvider
{
public:
    static constexpr int kMaxItems = 30;

    QString id() const override { return QStringLiteral("prehrajto"); }
    QString name() const override { return QStringLiteral("Přehraj.to"); }

    // Up to 30 hits in page order. Throws on network failures and on a
    // result page with fewer links than titles.
    QCoro::Task<QList<RawStreamItem>> search(QString query) override;
    // The first "file" address of the video page's sources script, or none.
    // Network failures propagate.
    QCoro::Task<std::optional<QString>> getStreamUrl(QString link) override;

    static QString searchPageUrl(const QString &base, const QString &query, int page);
    static qint64 parseSize(const QString &label);

    struct ResultPage
    {
        QStringList titles;
        QStringList sizes;
        QList<std::optional<QString>> links; // "href" of each link, none when absent
        bool hasMore = false;
    };
    static ResultPage parseResultPage(const QString &html);
    static std::optional<QString> parseVideoPage(const QString &html);
};
