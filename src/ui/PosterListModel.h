#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One title of a poster row, as the Trakt mappers and the recommendation
// rows build it. `id` is the item's identity only (TMDB id, IMDb id, Trakt
// slug or title, whichever its builder had first); `type` is "movie", "tv"
// or another Trakt kind carried unchanged.
struct PosterItem
{
    QString id;
    QString title;
    QString posterPath;
    QString type;
    std::optional<int> tmdbId;
    std::optional<QString> imdbId;

    // How the row shows the item:
    enum CardRule {
        PosterRule = 1, // its own poster path, opening the film or series page
        MovieDetailsRule = 2, // a film with a TMDB id: poster from its details
        TvDetailsRule = 3, // a series with a TMDB id: the same
        PlainRule = 4, // no image and no action
    };
    CardRule cardRule() const;

    // Reads the keys "id", "title", "posterPath", "type", "tmdbId" and
    // "imdbId". Missing or null texts are empty; a TMDB id counts only as a
    // positive whole number.
    static PosterItem fromVariantMap(const QVariantMap &map);
    static PosterItem fromJson(const QJsonObject &object);

    bool operator==(const PosterItem &) const = default;
};

// A poster row's items for QML, one role per field plus the card rule.
class PosterListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TitleRole,
        PosterPathRole,
        TypeRole,
        TmdbIdRole, // 0 when the item has none
        HasTmdbIdRole,
        RuleRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<PosterItem> &items() const { return m_items; }
    void setItems(QList<PosterItem> items);
    // Maps (or JSON objects) in the keys of PosterItem; other entries are
    // skipped.
    Q_INVOKABLE void setFromVariantList(const QVariantList &list);

Q_SIGNALS:
    void countChanged();

private:
    QList<PosterItem> m_items;
};
