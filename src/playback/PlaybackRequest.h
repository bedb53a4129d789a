#pragma once

#include "LiveTvModels.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The film's or series' Trakt identifier map as the opener found it.
using PlaybackTraktIds = QJsonObject;

// Everything a screen hands to the player: the one way playback is opened,
// from QML (a `playbackRequest` value) and from C++.
struct PlaybackRequest
{
    Q_GADGET
    QML_VALUE_TYPE(playbackRequest)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString logoUrl MEMBER logoUrl)
    Q_PROPERTY(QString showTitle MEMBER showTitle)
    Q_PROPERTY(QString episodeTitle MEMBER episodeTitle)
    Q_PROPERTY(int seasonNumber MEMBER seasonNumber)
    Q_PROPERTY(int episodeNumber MEMBER episodeNumber)
    Q_PROPERTY(qint64 movieTmdbId MEMBER movieTmdbId)
    Q_PROPERTY(qint64 showTmdbId MEMBER showTmdbId)
    Q_PROPERTY(int startPosition MEMBER startPosition)
    Q_PROPERTY(QString posterUrl MEMBER posterUrl)
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(QJsonObject traktIds MEMBER traktIds)
    Q_PROPERTY(bool isLive MEMBER isLive)
    Q_PROPERTY(QVariantList channels READ channelMaps WRITE setChannelMaps)
    Q_PROPERTY(int channelIndex MEMBER channelIndex)
    Q_PROPERTY(bool localFile MEMBER localFile)

public:
    QString url;
    QString title;
    QString logoUrl;         // shown instead of the title text (live: the channel logo)
    QString showTitle;       // the series name for the watched record; falls back to title
    QString episodeTitle;
    int seasonNumber = -1;   // -1: not an episode
    int episodeNumber = -1;
    qint64 movieTmdbId = 0;  // 0: none
    qint64 showTmdbId = 0;
    int startPosition = 0;   // whole seconds, the accepted resume point
    QString posterUrl;
    QString overview;
    PlaybackTraktIds traktIds;
    bool isLive = false;
    QList<LiveChannel> channels;
    int channelIndex = 0;
    // The user chose a file on this computer: a local path is acceptable.
    // Addresses from playlists, guides, provider pages and API replies are
    // never local files.
    bool localFile = false;

    bool isEpisode() const { return showTmdbId > 0 && seasonNumber >= 0 && episodeNumber >= 0; }

    // Channels as maps {"name", "url", "logo", "epgId"} for QML.
    QVariantList channelMaps() const;
    void setChannelMaps(const QVariantList &maps);

    // Why an address may not be opened (a Czech sentence), or empty when it
    // may: network addresses always, local files only when the user chose
    // one.
    static QString addressProblem(const QString &address, bool localFileAllowed);
    QString addressProblem() const { return addressProblem(url, localFile); }
    // The schemes an address from a remote source may use.
    static const QStringList &networkSchemes();

    // Built from the same keys as the properties above (command-line tools,
    // QML objects handed over as plain maps).
    static PlaybackRequest fromMap(const QVariantMap &map);

    bool operator==(const PlaybackRequest &) const = default;
};

Q_DECLARE_METATYPE(PlaybackRequest)
