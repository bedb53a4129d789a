#pragma once

#include "StreamRecords.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// One film or series found in the catalogue, as its card shows it.
struct MediaResult
{
    int tmdbId = 0;
    bool isMovie = true;
    QString title;
    QString subtitle;   // "Film • 1999", "Seriál • " when there is no date
    QString posterUrl;  // empty: no poster
    double voteAverage = 0.0;
};

class MediaResultModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TmdbIdRole = Qt::UserRole + 1, IsMovieRole, TitleRole, SubtitleRole, PosterUrlRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setItems(QList<MediaResult> items);
    const QList<MediaResult> &items() const { return m_items; }

private:
    QList<MediaResult> m_items;
};

class FileResultModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setItems(QList<StreamInfo> items);
    const QList<StreamInfo> &items() const { return m_items; }

private:
    QList<StreamInfo> m_items;
};

// The recent searches with the icon of the kind each was made in.
class SearchHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { QueryRole = Qt::UserRole + 1, TypeRole, IconRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setItems(QList<QJsonObject> items);

    // "media" film strip, "movie" film, "tv" television, "file" file,
    // anything else the history clock.
    static QString iconFor(const QString &type);

private:
    QList<QJsonObject> m_items;
};

// The search screen's state: the query and its type ("media": films and
// series from TMDB, "file": files of the active provider), the results of
// the latest request only, and the search history.
class SearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString searchType READ searchType NOTIFY searchTypeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool resolving READ resolving NOTIFY resolvingChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    Q_PROPERTY(MediaResultModel *mediaResults READ mediaResults CONSTANT)
    Q_PROPERTY(FileResultModel *fileResults READ fileResults CONSTANT)
    Q_PROPERTY(SearchHistoryModel *history READ history CONSTANT)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY historyChanged)
public:
    explicit SearchController(QObject *parent = nullptr);

    QString query() const { return m_query; }
    QString searchType() const { return m_type; }
    bool busy() const { return m_busy; }
    bool resolving() const { return m_resolving; }
    int resultCount() const;
    MediaResultModel *mediaResults() { return &m_media; }
    FileResultModel *fileResults() { return &m_files; }
    SearchHistoryModel *history() { return &m_history; }
    int historyCount() const { return m_history.rowCount(); }

    // Every change of the field: the query follows at once and, from two
    // characters on, a search starts.
    Q_INVOKABLE void setQuery(const QString &text);
    // Enter in the field: searches and remembers the text under the type.
    Q_INVOKABLE void submit(const QString &text);
    Q_INVOKABLE void setSearchType(const QString &type);
    Q_INVOKABLE void loadHistory();
    Q_INVOKABLE void clearHistory();
    // Resolves the file of that row through the active provider; emits
    // fileReady with the player's request, or nothing when no address came.
    Q_INVOKABLE void playFile(int row);

    // The grid's columns for a page `width` units wide.
    Q_INVOKABLE static int columnsFor(qreal width);
    // "1.5 KB", "1.0 GB"; empty below one byte.
    static QString formatSize(qint64 bytes);
    // The file name ends in one of the video extensions.
    static bool hasVideoExtension(const QString &name);

Q_SIGNALS:
    void queryChanged();
    void searchTypeChanged();
    void busyChanged();
    void resolvingChanged();
    void resultsChanged();
    void historyChanged();
    // A PlaybackRequest for the chosen file.
    void fileReady(const QVariant &request);

private:
    void search();
    void setBusy(bool busy);
    void setResolving(bool resolving);
    void showMedia(QList<MediaResult> items);
    void showFiles(QList<StreamInfo> items);

    QString m_query;
    QString m_type = QStringLiteral("media");
    bool m_busy = false;
    bool m_resolving = false;
    // Each search gets the next number; an answer whose number is no
    // longer the latest is dropped.
    quint64 m_request = 0;
    quint64 m_historyLoad = 0;
    MediaResultModel m_media;
    FileResultModel m_files;
    SearchHistoryModel m_history;
};
