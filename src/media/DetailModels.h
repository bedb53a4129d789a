#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The first ten cast members of a title: name and photo address (empty
// without a photo).
class CastListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the detail pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int kShown = 10;
    enum Role { NameRole = Qt::UserRole + 1, PhotoRole };
    using QAbstractListModel::QAbstractListModel;
    void setCast(const QList<QJsonObject> &cast);
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}, {PhotoRole, "photoUrl"}}; }
Q_SIGNALS:
    void countChanged();

private:
    QList<QPair<QString, QString>> m_rows;
};

// The season chips of a series: every season except the specials (0).
class SeasonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the series page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NumberRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setSeasons(const QList<QJsonObject> &seasons);
    const QList<int> &numbers() const { return m_numbers; }
    int count() const { return int(m_numbers.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{NumberRole, "seasonNumber"}}; }
Q_SIGNALS:
    void countChanged();

private:
    QList<int> m_numbers;
};

// The watch marks of one season: watched episode numbers and the progress
// percentages (5..100) of the others.
struct SeasonMarks
{
    QSet<int> watched;
    QHash<int, double> progress;
    bool operator==(const SeasonMarks &) const = default;
};

// The episodes of the selected season with their marks.
class EpisodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the series page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        NameRole,
        OverviewRole,
        StillRole, // w780 still address, empty without a still
        WatchedRole,
        ProgressRole, // percentage, 0 without a mark
    };
    using QAbstractListModel::QAbstractListModel;
    void setEpisodes(const QList<QJsonObject> &episodes);
    void setMarks(const SeasonMarks &marks);
    const QList<QJsonObject> &episodes() const { return m_episodes; }
    int count() const { return int(m_episodes.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
Q_SIGNALS:
    void countChanged();

private:
    QList<QJsonObject> m_episodes;
    SeasonMarks m_marks;
};
