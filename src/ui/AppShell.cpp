#include "AppShell.h"

#include "AppLogger.h"
#include "UiBackends.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QUrl>

AppShell::AppShell(QObject *parent) : QObject(parent) {}

// From 720 up to 1280 the user's scale shrinks in proportion to the width: 960 with a user scale
// of 1.5 gives 1.125. Other positive widths keep the user's scale; 0 or less gives 1.0.
double AppShell::effectiveScale(double width, double userScale, bool autoScale)
{
    if (width <= 0)
        return 1.0;
    if (autoScale && width >= 720 && width < 1280)
        return userScale * (width / 1280.0);
    return userScale;
}

void AppShell::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void AppShell::setMessageBar(QObject *bar)
{
    if (m_messageBar == bar)
        return;
    m_messageBar = bar;
    Q_EMIT messageBarChanged();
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

QString AppShell::buildNumber() const
{
    // The build number is the last component of the version.
    const QStringList parts = appVersion().split(QLatin1Char('.'));
    return parts.size() > 1 ? parts.last() : QStringLiteral("-");
}

void AppShell::showMessage(const QString &text)
{
    // The bar is called by name, so its show method must accept a QVariant, as an untyped QML
    // function does. Without a bar the text is dropped.
    if (m_messageBar)
        QMetaObject::invokeMethod(m_messageBar, "show", Q_ARG(QVariant, text));
}

void AppShell::copyToClipboard(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool AppShell::openUrl(const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }

// An empty result means the program was started; otherwise the text says what failed.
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
    if (!process.startDetached(&pid))
        return QStringLiteral("Chyba při otevírání logu: ") + process.errorString();
    return {};
}

QString AppShell::cachedImage(const QString &url) const
{
    if (url.isEmpty())
        return {};
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return url;
    // Encoding keeps the address a single id, with its own slashes and question marks hidden from
    // the outer one.
    return QStringLiteral("image://net/") + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

QString AppShell::qrCode(const QString &text) const
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString AppShell::icon(const QString &name, const QString &color) const
{
    // A plain "#" in the colour would start a fragment, hence the encoding. One arg call fills
    // both places, so the resulting "%23" is not taken for a place marker.
    return QStringLiteral("image://icon/%1?%2").arg(name, QString::fromLatin1(QUrl::toPercentEncoding(color)));
}

QString AppShell::tmdbImage(const QString &path, const QString &size) const
{
    return UiBackends::tmdbImageUrl(path, size);
}
