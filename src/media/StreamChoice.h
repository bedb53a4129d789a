#pragma once

#include "StreamFilterOptions.h"
#include "StreamListModel.h"
#include "StreamRecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What was searched: a film by title and year, or an episode.
struct StreamSearchContext
{
    QString title;  // film title or series name
    QString year;
    bool isEpisode = false;
    int season = 0;
    int episode = 0;
    std::optional<QString> showNameEn;
    std::optional<QString> episodeTitleCz;
    std::optional<QString> episodeTitleEn;
};

// One level of the stream selection: the candidates filtered and ranked
// for the title (with the active filter, if any), and the actions that
// open a further, narrower level (a new search without the cache, banned
// words, a custom filter). Levels nest; the dialog shows one per level.
class StreamChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the play road")
    Q_PROPERTY(StreamListModel *model READ model CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    StreamChoice(QList<StreamInfo> candidates, StreamSearchContext context,
                 std::optional<CustomFilterOptions> activeFilter = std::nullopt, bool bannedWordsActive = false,
                 QObject *parent = nullptr);

    StreamListModel *model() { return &m_model; }
    bool ready() const { return m_ready; }
    bool busy() const { return m_busy; }
    bool filtersActive() const;
    QString title() const { return m_context.title; }
    const StreamSearchContext &context() const { return m_context; }
    std::optional<StreamInfo> streamAt(int index) const;

    // Filters and ranks the candidates off the UI thread; readyChanged
    // follows (the list may be empty).
    Q_INVOKABLE void prepare();
    // The three actions; each ends in nested() or, when there is nothing to
    // show, no signal (banned words cancelled) or failed().
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void applyBannedWords(const QString &text);
    Q_INVOKABLE void applyCustomFilter(const QString &minResolution, const QStringList &languages,
                                       const QString &minSizeMb, const QString &maxSizeMb, const QString &hdrMode);

    static CustomFilterOptions filterOptions(const QString &minResolution, const QStringList &languages,
                                             const QString &minSizeMb, const QString &maxSizeMb,
                                             const QString &hdrMode);
    // The banned-words narrowing of a fresh list.
    static QList<StreamInfo> withoutBannedWords(const QList<StreamInfo> &streams, const QStringList &words);

Q_SIGNALS:
    void readyChanged();
    void busyChanged();
    void nested(StreamChoice *choice);
    void failed(const QString &message);

private:
    void setBusy(bool busy);
    StreamChoice *makeNested(QList<StreamInfo> streams, std::optional<CustomFilterOptions> filter, bool banned);

    QList<StreamInfo> m_candidates;
    StreamSearchContext m_context;
    std::optional<CustomFilterOptions> m_filter;
    bool m_bannedWordsActive = false;
    StreamListModel m_model;
    bool m_ready = false;
    bool m_busy = false;
};
