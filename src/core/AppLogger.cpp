#include "AppLogger.h"

#include "Paths.h"

#include "Http.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kRotateBytes = 5 * 1024 * 1024;
constexpr int kGenerations = 3;

QString g_logDir;
QString g_logFile;
bool g_initialized = false;
qint64 g_liveSize = 0; // bytes in the live file, to rotate while running
// Lines may come from worker threads too; a rotation must not interleave
// with a write.
QMutex g_writeMutex;
QtMessageHandler g_previousHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
thread_local bool t_inHandler = false;

// Appends (or writes) and gives the file's size afterwards, -1 on failure.
// A new log file is private to the user.
qint64 writeRaw(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return -1;
    const bool ok = file.write(bytes) == bytes.size();
    file.flush();
    return ok ? file.size() : -1;
}

void rotateLocked();

#ifndef Q_OS_WIN
// A folder under the shared temporary directory is only used when it is a
// real directory (not a symlink) owned by this user; it is made private.
bool securePrivateDir(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) {
        if (::mkdir(native.constData(), 0700) != 0)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}
#endif

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!t_inHandler) {
        t_inHandler = true;
        if (type == QtCriticalMsg || type == QtFatalMsg)
            AppLogger::error(message);
        else
            AppLogger::info(message);
        t_inHandler = false;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void terminateHandler()
{
    QString what = QStringLiteral("unknown error");
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
    }
    AppLogger::error(QStringLiteral("Uncaught zone error"), what);
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

int AppLogger::bootstrap(const std::function<int()> &body)
{
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(messageHandler);
    if (!g_previousTerminate)
        g_previousTerminate = std::set_terminate(terminateHandler);
    try {
        return body();
    } catch (const std::exception &e) {
        error(QStringLiteral("Uncaught zone error"), QString::fromUtf8(e.what()));
        throw;
    }
}

QString AppLogger::timestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const qint64 micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const qint64 millis = micros / 1000;
    const int extra = int(micros % 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extra != 0)
        text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

QString AppLogger::resolveLogDirectory()
{
    const QByteArray appData = qgetenv("APPDATA");
    if (!appData.isEmpty())
        return QString::fromLocal8Bit(appData) + QStringLiteral("/Lumovka/logs");

    const QString temp = QDir::tempPath();
#ifndef Q_OS_WIN
    // The user's own state folder; the shared temporary folder only when
    // that cannot be made.
    const QString state = Paths::stateDir() + QStringLiteral("/logs");
    if (Paths::ensurePrivateDir(state))
        return state;
    const QString base = temp + QStringLiteral("/Lumovka");
    const QString logs = base + QStringLiteral("/logs");
    if (securePrivateDir(base) && securePrivateDir(logs))
        return logs;
    // Someone else owns (or planted a link at) the shared folder: keep the
    // log in this user's own data folder instead.
    QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (own.isEmpty())
        own = QDir::homePath() + QStringLiteral("/.local/share");
    return own + QStringLiteral("/Lumovka/logs");
#else
    return temp + QStringLiteral("/Lumovka/logs");
#endif
}

void AppLogger::maybeRotate()
{
    QMutexLocker lock(&g_writeMutex);
    rotateLocked();
}

namespace {
void rotateLocked()
{
    const QString live = g_logFile;
    QFileInfo info(live);
    if (!info.exists())
        return;
    g_liveSize = info.size();
    if (g_liveSize < kRotateBytes)
        return;
    const QString oldest = live + QStringLiteral(".%1").arg(kGenerations);
    if (QFile::exists(oldest))
        QFile::remove(oldest);
    for (int n = kGenerations - 1; n >= 1; --n) {
        const QString from = live + QStringLiteral(".%1").arg(n);
        if (QFile::exists(from))
            QFile::rename(from, live + QStringLiteral(".%1").arg(n + 1));
    }
    if (!QFile::rename(live, live + QStringLiteral(".1")))
        return;
    const qint64 size =
        writeRaw(live, QStringLiteral("=== Log rotated at %1 ===\n").arg(AppLogger::timestamp()).toUtf8(),
                 QIODevice::WriteOnly | QIODevice::Truncate);
    g_liveSize = std::max<qint64>(size, 0);
}
} // namespace

void AppLogger::init()
{
    if (g_initialized)
        return;
    QString dir;
    try {
        dir = resolveLogDirectory();
    } catch (...) {
        dir = QDir::tempPath();
    }
    g_logDir = dir;
    QDir().mkpath(dir);
#ifndef Q_OS_WIN
    ::chmod(QFile::encodeName(dir).constData(), 0700);
#endif
    g_logFile = dir + QStringLiteral("/lumovka.log");
    maybeRotate();
    QMutexLocker lock(&g_writeMutex);
    const qint64 size = writeRaw(g_logFile,
                                 QStringLiteral("=== Lumovka session start %1 ===\n").arg(timestamp()).toUtf8(),
                                 QIODevice::WriteOnly | QIODevice::Append);
    g_liveSize = std::max<qint64>(size, 0);
    g_initialized = true;
}

void AppLogger::write(const QString &level, const QString &message, const QString &error, const QString &stack)
{
    if (!g_initialized || g_logFile.isEmpty())
        return;
    // Addresses in log lines (mpv's errors, guide failures) may carry account
    // names, passwords and tokens: they never reach the file.
    QString entry = QStringLiteral("[%1] [%2] %3").arg(timestamp(), level, Http::maskSecrets(message));
    if (!error.isEmpty())
        entry += QStringLiteral(" | error: ") + Http::maskSecrets(error);
    if (!stack.isEmpty())
        entry += QLatin1Char('\n') + stack;
    entry += QLatin1Char('\n');
    QMutexLocker lock(&g_writeMutex);
    const qint64 size = writeRaw(g_logFile, entry.toUtf8(), QIODevice::WriteOnly | QIODevice::Append);
    if (size >= 0)
        g_liveSize = size;
    // A long session rotates as it goes, not only at the next start.
    if (g_liveSize >= kRotateBytes)
        rotateLocked();
}

void AppLogger::info(const QString &message)
{
    write(QStringLiteral("INFO"), message, {}, {});
}

void AppLogger::error(const QString &message, const QString &error, const QString &stack)
{
    write(QStringLiteral("ERROR"), message, error, stack);
}

QString AppLogger::logDir() { return g_logDir; }
QString AppLogger::logFilePath() { return g_logFile; }
bool AppLogger::isInitialized() { return g_initialized; }

void AppLogger::resetForTests()
{
    g_logDir.clear();
    g_logFile.clear();
    g_initialized = false;
    g_liveSize = 0;
}
