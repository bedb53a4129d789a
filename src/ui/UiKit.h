#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What every screen needs from the kit besides its components: the window's
// message bar, haptic requests, the clipboard, links and image addresses.
class UiKit : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Ui)
    QML_SINGLETON
    Q_PROPERTY(QObject *messageBar READ messageBar WRITE setMessageBar NOTIFY messageBarChanged)
public:
    static UiKit &instance();
    static UiKit *create(QQmlEngine *, QJSEngine *);

    QObject *messageBar() const { return m_messageBar; }
    void setMessageBar(QObject *bar);

    // Shows a message in the window's message bar for 4 seconds.
    Q_INVOKABLE void showMessage(const QString &text);
    Q_INVOKABLE void copyToClipboard(const QString &text);
    // Opens an http(s) address in the system browser; other schemes are
    // refused.
    Q_INVOKABLE bool openUrl(const QString &url);
    // Haptic impulses: requests to the platform; desktops have none.
    Q_INVOKABLE void hapticLight() {}
    Q_INVOKABLE void hapticSelection() {}
    // Address for an Image: network images go through the disk-backed cache.
    // With `cornerRadius` (pixels of the picture as decoded) a network
    // picture comes cropped to the Image's source size, both sides given,
    // with its corners rounded and transparent.
    Q_INVOKABLE QString cachedImage(const QString &url, int cornerRadius = 0) const;
    // Address of a header backdrop through the same cache: cropped to the
    // Image's source size, both sides given, with the header's veil and its
    // gradients to `surface` (from the bottom, and from the left with
    // `fromLeft`) painted in.
    Q_INVOKABLE QString shadedBackdrop(const QString &url, const QColor &surface, bool fromLeft) const;
    // TMDB image address of a path at a size ("w342", ...), empty for none.
    Q_INVOKABLE QString tmdbImage(const QString &path, const QString &size = QStringLiteral("w500")) const;
    static QString tmdbImageUrl(const QString &path, const QString &size);
    Q_INVOKABLE QString qrCode(const QString &text) const;
    Q_INVOKABLE QString icon(const QString &name, const QString &color = QStringLiteral("#ffffff")) const;

Q_SIGNALS:
    void messageBarChanged();

private:
    explicit UiKit(QObject *parent = nullptr);
    QPointer<QObject> m_messageBar;
};
