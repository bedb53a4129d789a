/*
 * Turns requests from the settings pages into coroutines on the service singletons, and their
 * results into properties and signals. The longer jobs check a busy flag, raise it and start; the
 * coroutine holds the page object through a QPointer and looks at it again after waiting, because
 * the page may have closed meanwhile. The run structs are friends of their controllers so that
 * static coroutines can write private state. Busy flags go down before the outcome signal, so a
 * handler of that signal can start the next job. The source list works differently: it edits its
 * own copy first and then stores it without waiting.
 */
#include "OptionsControllers.h"

#include "CacheService.h"
#include "HistoryService.h"
#include "LiveTvService.h"
#include "ProfileService.h"
#include "SettingsService.h"
#include "StorageProvider.h"
#include "Tasks.h"
#include "TraktQueueSender.h"
#include "TraktService.h"
#include "TraktSyncService.h"
#include "WatchedService.h"
#include "WebshareProvider.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <stdexcept>

namespace {
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QString accountLine(const WebshareAccountInfo &info)
{
    if (!info.vip)
        return QStringLiteral("Přihlášeno: %1 (%2)").arg(info.username, WebshareProvider::kFreeAccountNotice);
    return QStringLiteral("Přihlášeno: %1 (VIP, zbývá %2 dní)").arg(info.username).arg(info.vipDays);
}
} // namespace

// ------------------------------------------------------------------ Webshare
struct WebshareAccountRun
{
    static void setBusy(WebshareAccount *self, bool busy)
    {
        self->m_busy = busy;
        Q_EMIT self->stateChanged();
    }
    static QCoro::Task<> save(QPointer<WebshareAccount> self, QString user, QString password);
    // With no account info both fields fall back to an empty text and false, which also removes
    // the line of an earlier account.
    static void showAccount(WebshareAccount *self, const std::optional<WebshareAccountInfo> &info)
    {
        self->m_accountText = info ? accountLine(*info) : QString();
        self->m_free = info && !info->vip;
        Q_EMIT self->stateChanged();
    }
};

void WebshareAccount::save(const QString &user, const QString &password)
{
    if (m_busy)
        return;
    // Raised before the coroutine starts, so a second call finds m_busy set and returns; two
    // logins from this object cannot overlap.
    WebshareAccountRun::setBusy(this, true);
    fireAndForget(WebshareAccountRun::save(this, user.trimmed(), password.trimmed()), "WebshareAccount");
}

// Parameters, not lambda captures: they live in the coroutine's frame.
QCoro::Task<> WebshareAccountRun::save(QPointer<WebshareAccount> self, QString user, QString password)
{
    {
        // The texts arrive trimmed, so a password of three spaces counts as empty here and no
        // login is tried.
        if (user.isEmpty() || password.isEmpty()) {
            WebshareAccountRun::setBusy(self, false);
            Q_EMIT self->failed(QStringLiteral("Vyplňte uživatelské jméno i heslo."));
            co_return;
        }
        // One instance serves the login check, the registry and the account query; the shared
        // pointer keeps it alive across the waits, whatever happens to the page.
        auto provider = std::make_shared<WebshareProvider>(user, password);
        const WebshareProvider::LoginOutcome outcome = co_await provider->checkLogin(user, password);
        if (outcome != WebshareProvider::LoginOutcome::LoggedIn) {
            if (!self)
                co_return;
            WebshareAccountRun::setBusy(self, false);
            Q_EMIT self->failed(outcome == WebshareProvider::LoginOutcome::Refused
                                    ? QStringLiteral("Nesprávné uživatelské jméno nebo heslo. Údaje nebyly uloženy.")
                                    : QStringLiteral("Webshare neodpovídá. Údaje nebyly uloženy, zkuste to znovu."));
            co_return;
        }
        // The page is not looked at before this step: once the login is accepted, the credentials
        // are stored and the provider is replaced even if the page has closed.
        const bool kept = co_await SettingsService::instance().setWebshareCredentials(user, password);
        // The provider in use takes the new account at once (the registry
        // would otherwise keep the account it was first given).
        if (kept) {
            ProviderRegistry::instance().registerProvider(provider);
            // Selected again just when the current provider has the same id, so another provider
            // the user chose stays in place. The selection passes an id, so the new instance has
            // to be registered first.
            const auto current = StorageManager::instance().currentProvider();
            if (current && current->id() == provider->id())
                StorageManager::instance().setCurrentProvider(provider->id());
        }
        const std::optional<WebshareAccountInfo> info = co_await provider->accountInfo();
        if (!self)
            co_return;
        // Shown even when storing failed, because the login itself worked; the failure message
        // follows after busy is lowered.
        WebshareAccountRun::showAccount(self, info);
        WebshareAccountRun::setBusy(self, false);
        if (kept)
            Q_EMIT self->saved();
        else
            Q_EMIT self->failed(QStringLiteral("Chyba: údaje se nepodařilo uložit"));
    }
}

void WebshareAccount::loadAccount()
{
    // Shares the flag with save(), so a load asked for during a save is dropped; the save shows
    // the account itself when it succeeds.
    if (m_busy)
        return;
    WebshareAccountRun::setBusy(this, true);
    startForOwner(this, "WebshareAccount", [](QPointer<WebshareAccount> self) -> QCoro::Task<> {
        SettingsService &settings = SettingsService::instance();
        const QString user = co_await settings.getWebshareUsername();
        QString password;
        // A password that cannot be read stays empty; the query below is then skipped and the page
        // shows no account instead of an error.
        try {
            password = co_await settings.getWebsharePassword();
        } catch (const std::exception &) {
        }
        std::optional<WebshareAccountInfo> info;
        if (!user.isEmpty() && !password.isEmpty()) {
            auto provider = std::make_shared<WebshareProvider>(user, password);
            info = co_await provider->accountInfo();
        }
        if (!self)
            co_return;
        WebshareAccountRun::showAccount(self, info);
        WebshareAccountRun::setBusy(self, false);
    });
}

// ---------------------------------------------------------------------- data
void DataActions::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged();
}

struct DataActionsRun
{
    using Action = QCoro::Task<void> (*)();
    // The action is a plain function pointer, so it can come from a lambda without captures and
    // nothing it needs can dangle while the coroutine waits. All four actions share one busy flag:
    // a second one started meanwhile is dropped without a signal.
    static void start(DataActions *owner, QString name, Action action)
    {
        if (owner->m_busy)
            return;
        owner->setBusy(true);
        fireAndForget(run(owner, std::move(name), action), "DataActions");
    }
    // Parameters, not lambda captures: they live in the coroutine's frame.
    static QCoro::Task<> run(QPointer<DataActions> self, QString name, Action action)
    {
        {
            QString error;
            try {
                co_await action();
            } catch (const std::exception &e) {
                error = errorText(e);
                qInfo().noquote() << QStringLiteral("[Options] %1 failed: %2").arg(name, error);
            }
            // The action has already run to its end here; a closed page loses the report, not the
            // work.
            if (!self)
                co_return;
            self->setBusy(false);
            if (error.isEmpty())
                Q_EMIT self->succeeded(name);
            else
                Q_EMIT self->failed(name, error);
        }
    }
};

void DataActions::clearSearchHistory()
{
    DataActionsRun::start(this, QStringLiteral("history"),
                          []() -> QCoro::Task<void> { co_await HistoryService::instance().clearSearchHistory(); });
}

void DataActions::clearWatchedDatabase()
{
    DataActionsRun::start(this, QStringLiteral("watched"),
                          []() -> QCoro::Task<void> { co_await WatchedService::instance().clearAllWatchedData(); });
}

void DataActions::clearCache()
{
    DataActionsRun::start(this, QStringLiteral("cache"), []() -> QCoro::Task<void> {
        CacheService::instance().clearAll();
        // Makes the lambda a coroutine, which it must be to return the Task that Action asks for;
        // clearAll() is a plain call with nothing to await.
        co_return;
    });
}

void DataActions::factoryReset()
{
    DataActionsRun::start(this, QStringLiteral("reset"),
                          []() -> QCoro::Task<void> { co_await SettingsService::instance().factoryReset(); });
}

// --------------------------------------------------------------------- Trakt
struct TraktSettingsRun
{
    static void setBusy(TraktSettings *self, bool busy)
    {
        self->m_busy = busy;
        Q_EMIT self->stateChanged();
    }
    static QCoro::Task<> sync(QPointer<TraktSettings> self, bool import);
};

// Connects signals but reads nothing, so the status text stays at its initial value until
// checkStatus() runs.
TraktSettings::TraktSettings(QObject *parent) : QObject(parent)
{
    // Every written record may have queued a change; every queue run may
    // have sent some.
    connect(&WatchedService::instance(), &WatchedService::itemUpdated, this, &TraktSettings::refreshPending);
    connect(&TraktQueueSender::instance(), &TraktQueueSender::syncRunFinished, this, &TraktSettings::refreshPending);
    // A profile change can alter both the login and the queue; checkStatus() reads both.
    connect(&ProfileService::instance(), &ProfileService::profilesChanged, this, &TraktSettings::checkStatus);
}

// The start of the phase picks the counters, with case respected. An import phase with 12 films,
// 30 episodes and 4 skipped gives "Import: filmy 12, epizody 30, přeskočeno 4"; a phase with
// neither prefix gives the preparing line.
QString TraktSettings::progressLine(const QString &phase, int importedMovies, int importedEpisodes, int exportedMovies,
                                    int exportedEpisodes, int skipped)
{
    if (phase.startsWith(QLatin1String("import")))
        return QStringLiteral("Import: filmy %1, epizody %2, přeskočeno %3").arg(importedMovies).arg(importedEpisodes).arg(skipped);
    if (phase.startsWith(QLatin1String("export")))
        return QStringLiteral("Export: filmy %1, epizody %2, přeskočeno %3").arg(exportedMovies).arg(exportedEpisodes).arg(skipped);
    return QStringLiteral("Příprava synchronizace...");
}

void TraktSettings::checkStatus()
{
    startForOwner(this, "TraktSettings", [](QPointer<TraktSettings> self) -> QCoro::Task<> {
        const QString status = co_await SettingsService::instance().getTraktStatus();
        if (!self)
            co_return;
        self->m_status = status;
        // Read after the wait, so the text and the flag change together under one stateChanged.
        self->m_loggedIn = SettingsService::instance().isTraktLoggedIn();
        Q_EMIT self->stateChanged();
    });
    // Does not wait for the status: the count is read by its own coroutine and may arrive first.
    refreshPending();
}

// Without a progress record the last line is kept while a run is busy, so it does not flicker
// between polls; when idle it becomes empty. An unchanged line sends no signal.
void TraktSettings::refreshProgress()
{
    const std::optional<SyncProgress> progress = TraktSyncService::instance().currentProgress();
    const QString line = progress ? progressLine(progress->phase, progress->importedMovies, progress->importedEpisodes,
                                                 progress->exportedMovies, progress->exportedEpisodes,
                                                 progress->skippedItems)
                                  : (m_busy ? m_progress : QString());
    if (line == m_progress)
        return;
    m_progress = line;
    Q_EMIT progressChanged();
}

void TraktSettings::refreshPending()
{
    startForOwner(this, "TraktSettings", [](QPointer<TraktSettings> self) -> QCoro::Task<> {
        WatchedService &watched = WatchedService::instance();
        // With the watched service not initialized and no current profile the queue is not read,
        // and the count keeps its last value.
        if (!watched.isInitialized() && !ProfileService::instance().currentProfile())
            co_return;
        const QList<SyncQueueItem> queue = co_await watched.getSyncQueue();
        if (!self || self->m_pending == queue.size())
            co_return;
        self->m_pending = int(queue.size());
        Q_EMIT self->pendingChangesChanged();
    });
}

void TraktSettings::runImport()
{
    startSync(true);
}

void TraktSettings::runExport()
{
    startSync(false);
}

// Import and export share the flag, so one cannot start while the other runs from this page. Busy
// is raised before refreshProgress(), which reads it to decide whether to keep the line.
void TraktSettings::startSync(bool import)
{
    if (m_busy)
        return;
    TraktSettingsRun::setBusy(this, true);
    refreshProgress();
    fireAndForget(TraktSettingsRun::sync(this, import), "TraktSettings");
}

QCoro::Task<> TraktSettingsRun::sync(QPointer<TraktSettings> self, bool import)
{
    // A refused start ("already in progress") reports its zeros like a run.
    const auto reported = [](const TraktSyncResult &r) {
        return r.success || r.message == QLatin1String("Sync already in progress");
    };
    // A failed run's message starts with the log's "Export failed: " or
    // "Import failed: "; the message bar says that in Czech.
    const auto why = [](const TraktSyncResult &r) {
        // Anchored at the start, so the same words later in the message stay. "Import failed:
        // timeout" becomes "timeout"; remove() works on a copy because the result is const.
        static const QRegularExpression logPrefix(QStringLiteral("^(Export|Import) failed: "));
        return QString(r.message).remove(logPrefix);
    };
    QString text;
    try {
        if (import) {
            const TraktSyncResult r = co_await TraktSyncService::instance().importFromTrakt();
            text = reported(r) ? QStringLiteral("Staženo z Trakt: %1 filmů, %2 epizod, přeskočeno %3")
                                     .arg(r.importedMovies)
                                     .arg(r.importedEpisodes)
                                     .arg(r.skipped)
                               : QStringLiteral("Chyba při importu z Trakt: ") + why(r);
        } else {
            // The bulk export goes first, and the queue is sent only after success. A refused
            // start is reported with zeros but does not send the queue.
            const TraktSyncResult r = co_await TraktSyncService::instance().exportToTrakt();
            // Single changes waiting in the queue go out with it.
            if (r.success)
                co_await TraktQueueSender::instance().forceSyncNow();
            text = reported(r) ? QStringLiteral("Odesláno na Trakt: %1 filmů, %2 epizod")
                                     .arg(r.exportedMovies)
                                     .arg(r.exportedEpisodes)
                               : QStringLiteral("Chyba při exportu na Trakt: ") + why(r);
        }
    } catch (const std::exception &e) {
        // An exception while the queue is sent lands here too, so the user then sees an export
        // error even though the bulk export went through.
        text = (import ? QStringLiteral("Chyba při importu z Trakt: ") : QStringLiteral("Chyba při exportu na Trakt: "))
               + errorText(e);
    }
    if (!self)
        co_return;
    // Cleared directly, because refreshProgress() would keep the old line while m_busy is still
    // set.
    self->m_progress.clear();
    Q_EMIT self->progressChanged();
    setBusy(self, false);
    self->refreshPending();
    Q_EMIT self->message(text);
}

void TraktSettings::signOut()
{
    startForOwner(this, "TraktSettings", [](QPointer<TraktSettings> self) -> QCoro::Task<> {
        const bool saved = co_await ProfileService::instance().signOutOfTrakt();
        if (!self)
            co_return;
        // Read again whether or not the sign-out was saved, so the page shows what the settings
        // now hold.
        self->checkStatus();
        Q_EMIT self->message(saved ? QStringLiteral("Odhlášeno z Trakt")
                                   : QStringLiteral("Chyba: odhlášení se nepodařilo uložit"));
    });
}

// ------------------------------------------------------------------- live TV
LiveTvSourceList::LiveTvSourceList(QObject *parent) : QAbstractListModel(parent)
{
    // A copy taken once; add() and remove() change this copy and store() hands it back whole.
    m_sources = LiveTvService::instance().sources();
    m_refreshing = LiveTvService::instance().isRefreshing();
}

// A flat list: a valid parent is a row, and rows have no children.
int LiveTvSourceList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

QVariant LiveTvSourceList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sources.size())
        return {};
    const LiveTvSource &s = m_sources.at(index.row());
    switch (role) {
    case NameRole: return s.name;
    case UrlRole: return s.url;
    case TypeRole: return s.type == LiveTvSourceType::epg ? QStringLiteral("epg") : QStringLiteral("m3u");
    case IsLocalRole: return s.isLocal;
    default: return {};
    }
}

QHash<int, QByteArray> LiveTvSourceList::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {TypeRole, "type"}, {IsLocalRole, "isLocal"}};
}

// The prefix also covers "https". A path such as "/home/tv.m3u" counts as local.
bool LiveTvSourceList::isLocalAddress(const QString &url)
{
    return !url.startsWith(QLatin1String("http"));
}

// A file URL loses its scheme and becomes a plain path, which isLocalAddress() then takes as
// local; other URLs are kept as text.
QString LiveTvSourceList::pathFromUrl(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

bool LiveTvSourceList::add(const QString &name, const QString &url, const QString &type)
{
    if (name.isEmpty() || url.isEmpty())
        return false;
    LiveTvSource source;
    // A fresh id for each entry, so two sources with the same name and address remain separate;
    // duplicates are not refused.
    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    source.name = name;
    source.url = url;
    source.isLocal = isLocalAddress(url);
    // Any type other than "epg" is taken as a playlist.
    source.type = type == QLatin1String("epg") ? LiveTvSourceType::epg : LiveTvSourceType::m3u;
    // Announced before the append, as the model contract requires. With three sources the new row
    // is 3, the size before appending.
    beginInsertRows({}, int(m_sources.size()), int(m_sources.size()));
    m_sources.append(source);
    endInsertRows();
    Q_EMIT countChanged();
    store();
    return true;
}

void LiveTvSourceList::remove(int row)
{
    // A row outside the list changes nothing and stores nothing.
    if (row < 0 || row >= m_sources.size())
        return;
    beginRemoveRows({}, row, row);
    m_sources.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    store();
}

// Not waited for: add() returns true once the row is in the list, which says nothing about the
// write.
void LiveTvSourceList::store()
{
    fireAndForget(LiveTvService::instance().setSources(m_sources), "LiveTvSourceList");
}

void LiveTvSourceList::refreshGuide()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    startForOwner(this, "LiveTvSourceList", [](QPointer<LiveTvSourceList> self) -> QCoro::Task<> {
        // Starts as the success text and is replaced if the refresh throws, so one message goes
        // out either way.
        QString text = QStringLiteral("EPG aktualizováno");
        try {
            co_await LiveTvService::instance().refreshEpg();
        } catch (const std::exception &e) {
            text = QStringLiteral("Chyba EPG: ") + errorText(e);
        }
        if (!self)
            co_return;
        self->m_refreshing = false;
        Q_EMIT self->refreshingChanged();
        Q_EMIT self->message(text);
    });
}
