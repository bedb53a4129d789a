#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Where a poster row gets the poster of a title that came without one: the
// catalogue's client implements it and the screen hands it to the row.
class PosterSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Implemented by the catalogue client")
public:
    using QObject::QObject;
    // The poster path of a film ("movie") or series ("tv"); none when the
    // request failed, empty text when the title has no poster.
    virtual QCoro::Task<std::optional<QString>> posterPath(QString type, int tmdbId) = 0;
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
    // when the title has no poster).
    Q_PROPERTY(bool fetched READ fetched NOTIFY resultChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY resultChanged)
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
};
