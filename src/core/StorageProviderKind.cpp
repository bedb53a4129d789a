/*
 * Turns providers into text names and back; the reverse lookup walks allStorageProviders() and
 * compares exactly, so a provider left out of that list has a name but cannot be found by it.
 */
#include "StorageProviderKind.h"

QString storageProviderName(StorageProvider provider)
{
    switch (provider) {
    case StorageProvider::Webshare:
        return QStringLiteral("webshare");
    case StorageProvider::Prehrajto:
        return QStringLiteral("prehrajto");
    }
    return QStringLiteral("webshare");
}

QList<StorageProvider> allStorageProviders()
{
    return {StorageProvider::Webshare, StorageProvider::Prehrajto};
}

std::optional<StorageProvider> storageProviderFromName(const QString &name)
{
    for (StorageProvider p : allStorageProviders()) {
        if (storageProviderName(p) == name)
            return p;
    }
    return std::nullopt;
}
