/*
 * Keeps the process-wide list of storage providers and the one that is active. The registry and
 * the manager are function-local singletons that both hold shared pointers, so clearing the
 * registry leaves the manager's current provider alive until it is reset or changed.
 * prepareStorageProvider drives both: it reads the settings, lets the manager fill the registry,
 * then applies the stored choice.
 */
#include "StorageProvider.h"

#include "PrehrajtoProvider.h"
#include "SettingsService.h"
#include "WebshareProvider.h"

#include <QDebug>
#include <stdexcept>

using namespace Qt::StringLiterals;

ProviderRegistry &ProviderRegistry::instance()
{
    static ProviderRegistry registry;
    return registry;
}

void ProviderRegistry::registerProvider(std::shared_ptr<AbstractStorageProvider> provider)
{
    if (!provider)
        return;
    const QString id = provider->id();
    bool replaced = false;
    // An entry with the same id is overwritten in place, so it keeps its position in the
    // registration order that getAll returns.
    for (auto &existing : m_providers) {
        if (existing->id() == id) {
            existing = provider;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_providers.append(provider);
    qInfo().noquote() << u"ProviderRegistry: Registered %1 (%2)"_s.arg(provider->name(), id);
}

bool ProviderRegistry::hasProvider(const QString &id) const
{
    return getProvider(id) != nullptr;
}

std::shared_ptr<AbstractStorageProvider> ProviderRegistry::getProvider(const QString &id) const
{
    for (const auto &p : m_providers) {
        if (p->id() == id)
            return p;
    }
    return nullptr;
}

QList<std::shared_ptr<AbstractStorageProvider>> ProviderRegistry::getAll() const
{
    return m_providers;
}

void ProviderRegistry::clear()
{
    m_providers.clear();
}

StorageManager &StorageManager::instance()
{
    static StorageManager manager;
    return manager;
}

void StorageManager::initialize(const QString &username, const QString &password)
{
    ProviderRegistry &registry = ProviderRegistry::instance();
    // An id that is already registered keeps its instance, so the username and password matter
    // only on the call that creates the Webshare provider.
    if (!registry.hasProvider(u"prehrajto"_s))
        registry.registerProvider(std::make_shared<PrehrajtoProvider>());
    if (!registry.hasProvider(u"webshare"_s))
        registry.registerProvider(std::make_shared<WebshareProvider>(username, password));

    if (auto webshare = registry.getProvider(u"webshare"_s)) {
        m_current = webshare;
        return;
    }
    const auto all = registry.getAll();
    if (all.isEmpty())
        throw std::runtime_error("No storage providers available!");
    m_current = all.first();
}

void StorageManager::setCurrentProvider(const QString &id)
{
    if (auto p = ProviderRegistry::instance().getProvider(id))
        m_current = p;
}

QCoro::Task<std::shared_ptr<AbstractStorageProvider>> prepareStorageProvider()
{
    SettingsService &settings = SettingsService::instance();
    co_await settings.init();
    const QString username = co_await settings.getWebshareUsername();
    QString password;
    try {
        password = co_await settings.getWebsharePassword();
    } catch (const std::exception &e) {
        // No credential store reachable: Prehrajto still works, Webshare
        // will report a failed login.
        qInfo().noquote() << u"StorageManager: Webshare password unavailable: %1"_s
                                 .arg(QString::fromUtf8(e.what()));
    }
    StorageManager &manager = StorageManager::instance();
    manager.initialize(username, password);
    // This has to follow initialize, which makes Webshare current on each call and would undo the
    // user's choice. If the stored id is not registered, Webshare stays current.
    manager.setCurrentProvider(settings.activeProviderId());
    co_return manager.currentProvider();
}
