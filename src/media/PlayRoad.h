#pragma once

#include "PlaybackRequest.h"
#include "StreamChoice.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The road from a film or an episode to the player: the file search, the
// stream selection, resolving the chosen file to a playable address, the
// resume question, Trakt ids and the watched record, and finally one
// PlaybackRequest. The screen shows the dialogs the signals ask for and
// feeds the answers back; every signal ends the road except choiceReady
// and resumeAsked.
class PlayRoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY requestChanged)
    Q_PROPERTY(int tmdbId READ tmdbId WRITE setTmdbId NOTIFY requestChanged)
    Q_PROPERTY(int season READ season WRITE setSeason NOTIFY requestChanged)
    Q_PROPERTY(int episode READ episode WRITE setEpisode NOTIFY requestChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit PlayRoad(QObject *parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    int tmdbId() const { return m_tmdbId; }
    void setTmdbId(int id);
    int season() const { return m_season; }
    void setSeason(int season);
    int episode() const { return m_episode; }
    void setEpisode(int episode);
    bool busy() const { return m_busy; }
    bool running() const { return m_running; }
    bool isEpisode() const { return m_kind == QLatin1String("episode"); }

    // Starts the road (ignored while one runs).
    Q_INVOKABLE void start();
    // The stream picked in a selection level, or index -1 for none.
    Q_INVOKABLE void choose(StreamChoice *choice, int index);
    // The answer to resumeAsked: true resumes, false starts from the beginning.
    Q_INVOKABLE void answerResume(bool resume);
    // Ends a running road without playback.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void requestChanged();
    void busyChanged();
    void runningChanged();
    void choiceReady(StreamChoice *choice);
    // A dialog with a title and a text ("Nenalezeno", "Chyba").
    void alert(const QString &title, const QString &text);
    void resumeAsked(int seconds, const QString &question);
    void playRequested(const PlaybackRequest &request);
    // The road ended without playback (after an alert, a message or a cancel).
    void stopped();

private:
    void setBusy(bool busy);
    void finish(bool played);
    QCoro::Task<> run(QPointer<PlayRoad> self);
    QCoro::Task<> resolve(QPointer<PlayRoad> self, StreamInfo stream);
    QCoro::Task<> launch(QPointer<PlayRoad> self, int startPosition);

    QString m_kind = QStringLiteral("movie");
    int m_tmdbId = 0;
    int m_season = 0;
    int m_episode = 0;
    bool m_busy = false;
    bool m_running = false;
    quint64 m_generation = 0;

    // What the road learnt on the way.
    QString m_title;            // film title or Czech series name
    QString m_date;             // release or first air date
    QString m_originalName;
    QString m_posterPath;
    QString m_overview;
    QString m_episodeName;      // Czech episode name
    QString m_episodeOverview;
    QString m_address;
    int m_pendingResume = 0;
    QPointer<StreamChoice> m_choice;
};
