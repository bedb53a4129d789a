#include "AppConfig.h"

#include "Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <optional>

namespace {

struct Field
{
    QString AppConfig::*member;
    const char *jsonKey;
    const char *envName;
    const char *productionDefault;
};

// Secrets (the TMDB read-access token and the Trakt client secret) have no
// built-in value: they come from the configuration file or the environment.
const Field kFields[] = {
    {&AppConfig::tmdbApiBase, "tmdbApiBase", "LUMOVKA_TMDB_API_BASE", "https://api.themoviedb.org/3"},
    {&AppConfig::tmdbImageBase, "tmdbImageBase", "LUMOVKA_TMDB_IMAGE_BASE", "https://image.tmdb.org/t/p/"},
    {&AppConfig::tmdbReadAccessToken, "tmdbReadAccessToken", "LUMOVKA_TMDB_READ_ACCESS_TOKEN", ""},
    {&AppConfig::webshareApiBase, "webshareApiBase", "LUMOVKA_WEBSHARE_API_BASE", "https://webshare.cz/api/"},
    {&AppConfig::prehrajtoBase, "prehrajtoBase", "LUMOVKA_PREHRAJTO_BASE", "https://prehraj.to"},
    {&AppConfig::traktApiBase, "traktApiBase", "LUMOVKA_TRAKT_API_BASE", "https://api.trakt.tv"},
    {&AppConfig::traktClientId, "traktClientId", "LUMOVKA_TRAKT_CLIENT_ID", ""},
    {&AppConfig::traktClientSecret, "traktClientSecret", "LUMOVKA_TRAKT_CLIENT_SECRET", ""},
    {&AppConfig::traktActivationUrl, "traktActivationUrl", "LUMOVKA_TRAKT_ACTIVATION_URL", "https://trakt.tv/activate"},
    {&AppConfig::traktRedirectUri, "traktRedirectUri", "LUMOVKA_TRAKT_REDIRECT_URI", "urn:ietf:wg:oauth:2.0:oob"},
    {&AppConfig::discordApplicationId, "discordApplicationId", "LUMOVKA_DISCORD_APPLICATION_ID", ""},
    {&AppConfig::trailerEmbedBase, "trailerEmbedBase", "LUMOVKA_TRAILER_EMBED_BASE", "https://www.youtube.com/embed/"},
};

std::optional<AppConfig> &cached()
{
    static std::optional<AppConfig> config;
    return config;
}

} // namespace

QString AppConfig::configFilePath()
{
    const QByteArray overridePath = qgetenv("LUMOVKA_CONFIG_FILE");
    if (!overridePath.isEmpty())
        return QString::fromLocal8Bit(overridePath);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumovka/config.json");
}

AppConfig AppConfig::load()
{
    AppConfig config;
    QJsonObject file;
    QFile f(configFilePath());
    if (f.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
        if (doc.isObject())
            file = doc.object();
        else
            qWarning().noquote() << "[Config] Ignoring unreadable configuration file" << f.fileName() << ":"
                                 << error.errorString();
    }
    for (const Field &field : kFields) {
        QString value = QString::fromUtf8(field.productionDefault);
        const QJsonValue fromFile = file.value(QLatin1String(field.jsonKey));
        if (fromFile.isString())
            value = fromFile.toString();
        if (qEnvironmentVariableIsSet(field.envName))
            value = qEnvironmentVariable(field.envName);
        config.*(field.member) = value.trimmed();
    }
    return config;
}

const AppConfig &AppConfig::instance()
{
    auto &c = cached();
    if (!c)
        c = load();
    return *c;
}

void AppConfig::reload()
{
    cached() = load();
}
