#pragma once

#include "PosterDetails.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The home screen's TMDB client: one per home screen, in the catalogue's
// language, handed to the tabs and rows that show posters.
class TmdbClient : public PosterSource
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    using PosterSource::PosterSource;
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

    QCoro::Task<std::optional<PosterArt>> posterArt(QString type, int tmdbId) override;

Q_SIGNALS:
    void languageChanged();

private:
    QString m_language = QStringLiteral("cs-CZ");
};
