/*
 * Reads, writes and deletes secrets through QtKeychain, one job per call, and moves to an
 * in-memory map for the rest of the session once the keychain fails. The three operations share
 * m_fallback: after switchToFallback() has set it, new calls work on m_memory alone. Keys and
 * values come in as references that are used after an await, so a caller must keep them alive
 * until the task is done.
 */
#include "SecretStore.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

template <typename Job>
QCoro::Task<void> runJob(Job *job)
{
    // The caller owns the job through a unique_ptr and reads its result after it has finished; a
    // job that deleted itself would be freed twice.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

bool isBackendFailure(QKeychain::Error error)
{
    // A missing entry means that the keychain did answer, so it is no reason to give the keychain
    // up.
    return error != QKeychain::NoError && error != QKeychain::EntryNotFound;
}

} // namespace

SecretStore &SecretStore::instance()
{
    static SecretStore *store = new SecretStore;
    return *store;
}

QString SecretStore::serviceName()
{
    return QStringLiteral("Lumovka");
}

void SecretStore::switchToFallback(const QString &reason)
{
    if (m_fallback)
        return;
    m_fallback = true;
    qWarning().noquote() << "[SecretStore] Protected credential store unavailable (" + reason
                                + "); secrets are kept in memory for this session only.";
}

QCoro::Task<std::optional<QString>> SecretStore::read(const QString &key)
{
    if (m_fallback) {
        const auto it = m_memory.constFind(key);
        co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(serviceName());
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    switchToFallback(job->errorString());
    // Another call may have switched to memory and stored this key while the job ran.
    const auto it = m_memory.constFind(key);
    co_return it == m_memory.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> SecretStore::write(const QString &key, const QString &value)
{
    if (!m_fallback) {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(serviceName());
        job->setKey(key);
        job->setTextData(value);
        co_await runJob(job.get());
        if (job->error() == QKeychain::NoError) {
            m_memory.remove(key);
            co_return true;
        }
        if (!isBackendFailure(job->error()))
            co_return false;
        switchToFallback(job->errorString());
    }
    // True from here means kept for this session; a caller that needs lasting storage has to check
    // usingMemoryFallback() as well.
    m_memory.insert(key, value);
    co_return true;
}

QCoro::Task<bool> SecretStore::remove(const QString &key)
{
    m_memory.remove(key);
    if (m_fallback)
        co_return true;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(serviceName());
    job->setKey(key);
    co_await runJob(job.get());
    // Nothing to delete counts as deleted, so removing a key twice succeeds.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return true;
    switchToFallback(job->errorString());
    co_return true;
}
