#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// What the screens need from the Trakt and catalogue modules. The screens
// hold these narrow interfaces so the interface module builds on its own;
// the bindings to the real services are chosen in UiBackends.cpp.
class TraktGateway
{
public:
    virtual ~TraktGateway() = default;
    // The device-code reply ("device_code", "user_code", "verification_url",
    // "interval", "expires_in"), none when the service gave no answer.
    virtual QCoro::Task<std::optional<QJsonObject>> startDeviceFlow() = 0;
    // The tokens ("access_token", "refresh_token"), none when the code
    // expired, was refused or failed.
    virtual QCoro::Task<std::optional<QJsonObject>> pollDeviceFlow(QString deviceCode, int interval, int expiresIn) = 0;
    // Runs the first import; the result map holds "success" and "message".
    virtual QCoro::Task<QVariantMap> importFromTrakt() = 0;
    // The running import's progress ("phase", "importedMovies",
    // "importedEpisodes"), none when no run is going.
    virtual std::optional<QVariantMap> currentSyncProgress() const = 0;
};

class CatalogueGateway
{
public:
    virtual ~CatalogueGateway() = default;
    // The poster path of a film ("movie") or series ("tv") from its details;
    // none when the request failed; empty text when the title has no poster.
    virtual QCoro::Task<std::optional<QString>> posterPath(QString type, int tmdbId) = 0;
};

namespace UiBackends {
TraktGateway *trakt();
CatalogueGateway *catalogue();
// Tests and the application may install their own bindings.
void setTrakt(TraktGateway *gateway);
void setCatalogue(CatalogueGateway *gateway);
// TMDB image address: base + size + path, empty for an empty path.
QString tmdbImageUrl(const QString &path, const QString &size);
} // namespace UiBackends
