#pragma once

#include <QList>
#include <QString>
#include <optional>

// The file hosts a stream can come from, in this order. Their names are the
// values of the "active_provider" setting and the providers' ids.
enum class StorageProvider { Webshare, Prehrajto };

QString storageProviderName(StorageProvider provider);
QList<StorageProvider> allStorageProviders();
// The provider of that exact name, none for any other text.
std::optional<StorageProvider> storageProviderFromName(const QString &name);
