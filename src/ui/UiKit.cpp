/*
 * Serves QML and C++ through one shared object. Messages go to whichever bar is registered at the
 * time, and registering one also switches StorageNotices to listening and shows the notices that
 * had piled up. The image functions load nothing: they only build addresses, which the image
 * providers resolve later.
 */
#include "UiKit.h"

#include "AppConfig.h"
#include "ImageProviders.h"
#include "StorageNotices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSEngine>
#include <QUrl>

UiKit::UiKit(QObject *parent) : QObject(parent)
{
    // Problems with the user's files reach the message bar once there is one.
    connect(&StorageNotices::instance(), &StorageNotices::reported, this, &UiKit::showMessage);
}

UiKit &UiKit::instance()
{
    // Not deleted at exit, so the reference stays valid for the life of the program.
    static UiKit *kit = new UiKit;
    return *kit;
}

UiKit *UiKit::create(QQmlEngine *, QJSEngine *)
{
    UiKit *kit = &instance();
    // Otherwise the QML engine would own the object and delete it with itself, leaving instance()
    // with a dangling reference.
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    return kit;
}

void UiKit::setMessageBar(QObject *bar)
{
    if (m_messageBar == bar)
        return;
    // Stored before the pending notices are shown, since showMessage() reads it.
    m_messageBar = bar;
    StorageNotices &notices = StorageNotices::instance();
    notices.setListening(bar != nullptr);
    if (bar) {
        // Notices raised while no window is up wait for the next one.
        connect(bar, &QObject::destroyed, this, [this, bar] {
            // The QPointer may already be null at this point. If bar B has replaced bar A,
            // destroying A finds B here and leaves listening on.
            if (m_messageBar == bar || !m_messageBar)
                StorageNotices::instance().setListening(false);
        });
        const QStringList pending = notices.takePending();
        if (!pending.isEmpty())
            showMessage(pending.join(QLatin1Char('\n')));
    }
    Q_EMIT messageBarChanged();
}

void UiKit::showMessage(const QString &text)
{
    // show() is looked up by name, so the bar may be any QML object with such a function; untyped
    // QML parameters are passed as QVariant. Without a bar the text is dropped.
    if (m_messageBar)
        QMetaObject::invokeMethod(m_messageBar, "show", Q_ARG(QVariant, text));
}

void UiKit::copyToClipboard(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool UiKit::openUrl(const QString &url)
{
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        return false;
    return QDesktopServices::openUrl(address);
}

QString UiKit::cachedImage(const QString &url, int cornerRadius) const
{
    if (url.isEmpty())
        return {};
    // Other addresses, such as qrc: ones, come back unchanged and ignore cornerRadius.
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return url;
    // Encoded so that the "?", "&" and "#" of the inner address are not read as parts of the outer
    // one.
    return QStringLiteral("image://net/") + NetworkImageProvider::roundedPrefix(cornerRadius)
        + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

QString UiKit::shadedBackdrop(const QString &url, const QColor &surface, bool fromLeft) const
{
    if (url.isEmpty())
        return {};
    return QStringLiteral("image://net/") + NetworkImageProvider::shadedPrefix(surface, fromLeft)
        + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

QString UiKit::qrCode(const QString &text) const
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString UiKit::icon(const QString &name, const QString &color) const
{
    // The default colour turns into "?%23ffffff"; a bare "#" would begin a fragment.
    return QStringLiteral("image://icon/%1?%2").arg(name, QString::fromLatin1(QUrl::toPercentEncoding(color)));
}

QString UiKit::tmdbImageUrl(const QString &path, const QString &size)
{
    if (path.isEmpty())
        return {};
    // Trakt items may carry a full image address instead of a TMDB path.
    if (path.startsWith(QLatin1String("https://")) || path.startsWith(QLatin1String("http://")))
        return path;
    return AppConfig::instance().tmdbImageBase + size + path;
}

QString UiKit::tmdbImage(const QString &path, const QString &size) const { return tmdbImageUrl(path, size); }
