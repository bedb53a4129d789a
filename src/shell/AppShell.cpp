/*
 * Supplies the interface with the scale for a window width and the version texts, and opens the
 * log through the platform's file manager. Nothing is stored here: logFilePath and openLogFile
 * both ask AppLogger for the path, and versionLine is put together from appVersion and buildId.
 */
#include "AppShell.h"

#include "AppLogger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

AppShell::AppShell(QObject *parent) : QObject(parent) {}

// At 960 wide with a user scale of 1.2, auto scale gives 1.2 x 0.75 = 0.9. Below 720 the user's
// scale applies unreduced, and a zero or negative width ignores it.
double AppShell::effectiveScale(double width, double userScale, bool autoScale)
{
    if (width <= 0)
        return 1.0;
    if (autoScale && width >= 720 && width < 1280)
        return userScale * (width / 1280.0);
    return userScale;
}

QString AppShell::logFilePath() const { return AppLogger::logFilePath(); }

QString AppShell::fileExplorerName() const
{
#ifdef Q_OS_WIN
    return QStringLiteral("explorer");
#else
    return QStringLiteral("xdg-open");
#endif
}

QString AppShell::appVersion() const
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(LUMOVKA_VERSION) : v;
}

QString AppShell::buildId() const { return QStringLiteral(LUMOVKA_BUILD_ID); }

QString AppShell::versionLine() const
{
    const QString id = buildId();
    return QStringLiteral("Verze: ") + appVersion() + (id.isEmpty() ? QString() : QStringLiteral(" (") + id + QLatin1Char(')'));
}

QString AppShell::openLogFile()
{
    const QString path = AppLogger::logFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QStringLiteral("Logfile nebyl nalezen.");
#ifdef Q_OS_WIN
    const QStringList args{path};
#else
    // The file manager shows the folder that holds the log.
    const QStringList args{QFileInfo(path).absolutePath()};
#endif
    QProcess process;
    process.setProgram(fileExplorerName());
    process.setArguments(args);
    qint64 pid = 0;
    // The member form of startDetached keeps the failure in process, so errorString can be read;
    // the started program outlives this local object.
    if (!process.startDetached(&pid))
        return QStringLiteral("Chyba při otevírání logu: ") + process.errorString();
    return {};
}
