#pragma once

#include "LiveTvModels.h"
#include "PlayerTracks.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The track, chapter and channel lists of the player screen as list models
// for QML delegates with required properties.

// Rows of plain values, one per role.
class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    RowListModel(QList<QByteArray> roles, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    // Each row holds one value per role, in the roles' order.
    void setRows(const QList<QVariantList> &rows);

private:
    QList<QByteArray> m_roles;
    QList<QVariantList> m_rows;
};

// The listed tracks of one kind (entries without a display name, the
// engine's "auto" and "no", are left out). Roles: trackIndex (the selection
// index, the position in the engine's list), trackId, name.
class TrackListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by PlayerController")
public:
    struct Track
    {
        int index = 0;
        QString id;
        QString name;
    };

    explicit TrackListModel(bool subtitles, QObject *parent = nullptr);

    // The engine's list ("auto", "no", then the real tracks).
    void setEngineTracks(const QVariantList &tracks);
    // The engine's id of the track at the selection index; empty when none.
    QString idAt(int index) const { return m_ids.value(index); }
    int engineCount() const { return int(m_ids.size()); }
    QList<Track> tracks() const { return m_tracks; }
    // Selection index of the track the engine is using; -1 for none.
    int engineSelected() const { return m_engineSelected; }

private:
    bool m_subtitles;
    int m_engineSelected = -1;
    QStringList m_ids;
    QList<Track> m_tracks;
};

// Roles: title, start (seconds), startText.
class ChapterListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by PlayerController")
public:
    explicit ChapterListModel(QObject *parent = nullptr);
    void setChapters(const QList<VideoChapter> &chapters);
    const QList<VideoChapter> &chapters() const { return m_chapters; }

private:
    QList<VideoChapter> m_chapters;
};

// Roles: name, url, logo, epgId.
class ChannelListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by ChannelZapper")
public:
    explicit ChannelListModel(QObject *parent = nullptr);
    void setChannels(const QList<LiveChannel> &channels);
    const QList<LiveChannel> &channels() const { return m_channels; }

private:
    QList<LiveChannel> m_channels;
};
