#pragma once

#include "StorageProviderKind.h"
#include "StreamRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A file host on which videos can be searched by name and turned into a
// playable address.
class AbstractStorageProvider
{
public:
    virtual ~AbstractStorageProvider() = default;

    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // Hits for a query (possibly empty). Providers may fail with an
    // exception; the stream search treats that query as failed.
    virtual QCoro::Task<QList<RawStreamItem>> search(QString query) = 0;
    // A playable address for a link produced by this provider, or none.
    virtual QCoro::Task<std::optional<QString>> getStreamUrl(QString link) = 0;
};

// The process-wide map from provider id to provider, in registration order.
class ProviderRegistry
{
public:
    static ProviderRegistry &instance();

    // Stores the provider under its id, replacing an earlier one.
    void registerProvider(std::shared_ptr<AbstractStorageProvider> provider);
    bool hasProvider(const QString &id) const;
    std::shared_ptr<AbstractStorageProvider> getProvider(const QString &id) const;
    QList<std::shared_ptr<AbstractStorageProvider>> getAll() const;
    // Forgets every provider (used when the process starts over, e.g. tests).
    void clear();

private:
    QList<std::shared_ptr<AbstractStorageProvider>> m_providers;
};

// Holds the active provider.
class StorageManager
{
public:
    static StorageManager &instance();

    // Registers the missing providers (Prehrajto, then Webshare with the
    // given credentials) and makes Webshare current. Throws
    // std::runtime_error("No storage providers available!") when nothing is
    // registered at all.
    void initialize(const QString &username, const QString &password);
    // Unregistered ids leave the current provider unchanged.
    void setCurrentProvider(const QString &id);
    std::shared_ptr<AbstractStorageProvider> currentProvider() const { return m_current; }
    void reset() { m_current.reset(); }

private:
    std::shared_ptr<AbstractStorageProvider> m_current;
};

// The sequence every user runs before touching a provider: settings store
// initialised, stored Webshare credentials, registry prepared, the active
// provider from the settings made current. Gives the current provider.
QCoro::Task<std::shared_ptr<AbstractStorageProvider>> prepareStorageProvider();
