/*
 * Picks the gateway the screens talk to: an installed one wins, otherwise the default is asked for
 * on each call.
 */
#include "UiBackends.h"

#include "AppConfig.h"

namespace {
// Borrowed pointers: the installer keeps the object alive while it is set. Setting null brings the
// default back.
TraktGateway *g_trakt = nullptr;
CatalogueGateway *g_catalogue = nullptr;
} // namespace

TraktGateway *defaultTraktGateway();         // TraktBinding.cpp
CatalogueGateway *defaultCatalogueGateway(); // CatalogueBinding.cpp

namespace UiBackends {
TraktGateway *trakt() { return g_trakt ? g_trakt : defaultTraktGateway(); }
CatalogueGateway *catalogue() { return g_catalogue ? g_catalogue : defaultCatalogueGateway(); }
void setTrakt(TraktGateway *gateway) { g_trakt = gateway; }
void setCatalogue(CatalogueGateway *gateway) { g_catalogue = gateway; }

QString tmdbImageUrl(const QString &path, const QString &size)
{
    if (path.isEmpty())
        return {};
    return AppConfig::instance().tmdbImageBase + size + path;
}
} // namespace UiBackends
