#pragma once

#include <QString>

// Build/installation settings: service addresses and application keys.
// Read from "<config folder>/lumovka/config.json" with environment-variable
// overrides (LUMOVKA_TMDB_API_BASE, ...); see README.
struct AppConfig
{
    QString tmdbApiBase;            // ".../3", no trailing slash
    QString tmdbImageBase;          // ".../t/p/"
    QString tmdbReadAccessToken;    // secret
    QString webshareApiBase;        // ".../api/"
    QString prehrajtoBase;          // "https://prehraj.to"
    QString traktApiBase;           // "https://api.trakt.tv"
    QString traktClientId;
    QString traktClientSecret;      // secret
    QString traktActivationUrl;     // device activation page shown to the user
    QString traktRedirectUri;       // the application's registered OAuth redirect address
    QString discordApplicationId;
    QString trailerEmbedBase;       // video embed page, the video key is appended

    static const AppConfig &instance();
    // Re-reads file and environment (tests change the environment).
    static void reload();
    static AppConfig load();
    static QString configFilePath();
};
