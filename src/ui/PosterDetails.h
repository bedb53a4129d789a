#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// A title's poster path (empty when it has none) and its name in the
// catalogue's language (empty when the catalogue has none).
struct PosterArt
{
    QString path;
    QString title;
};

// Where a poster row gets the poster of a title that came without one, with
// the title's name in the catalogue's language (lists from elsewhere name
// titles in English): the catalogue's client implements it and the screen
// hands it to the row.
class PosterSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Implemented by the catalogue client")
public:
    using QObject::QObject;
    // The poster and name of a film ("movie") or series ("tv"); none when
    // the request failed.
    virtual QCoro::Task<std::optional<PosterArt>> posterArt(QString type, int tmdbId) = 0;
};

// The poster of one card, fetched from the title's details each time the
// card is built.
class PosterDetails : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosterSource *source READ source WRITE setSource NOTIFY requestChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY requestChanged)
    Q_PROPERTY(int tmdbId READ tmdbId WRITE setTmdbId NOTIFY requestChanged)
    // True once details arrived; posterUrl is then the image address (empty
    // when the title has no poster) and title the catalogue's name (empty
    // when it has none).
    Q_PROPERTY(bool fetched READ fetched NOTIFY resultChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY resultChanged)
    Q_PROPERTY(QString title READ title NOTIFY resultChanged)
public:
    using QObject::QObject;
    PosterSource *source() const { return m_source; }
    void setSource(PosterSource *source);
    QString type() const { return m_type; }
    void setType(const QString &t);
    int tmdbId() const { return m_id; }
    void setTmdbId(int id);
    bool fetched() const { return m_fetched; }
    QString posterUrl() const { return m_url; }
    QString title() const { return m_title; }

    Q_INVOKABLE void fetch();

Q_SIGNALS:
    void requestChanged();
    void resultChanged();

private:
    QPointer<PosterSource> m_source;
    QString m_type;
    int m_id = 0;
    bool m_fetched = false;
    QString m_url;
    QString m_title;
};
