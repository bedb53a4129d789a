#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Shell services for the screens: the navigator and message bar of the
// window, the interface-scale formula, clipboard, links, the log file and the
// build's own texts.
class AppShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(QObject *messageBar READ messageBar WRITE setMessageBar NOTIFY messageBarChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString authorCredit READ authorCredit CONSTANT)
    Q_PROPERTY(QString issueTrackerUrl READ issueTrackerUrl CONSTANT)
    Q_PROPERTY(QString chatHandle READ chatHandle CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString logFilePath READ logFilePath CONSTANT)
    Q_PROPERTY(QString fileExplorerName READ fileExplorerName CONSTANT)
public:
    explicit AppShell(QObject *parent = nullptr);

    // Interface scale: S x (W / 1280) when auto scale is on and
    // 720 <= W < 1280, otherwise S. A width of 0 leaves the scale at 1.
    static double effectiveScale(double width, double userScale, bool autoScale);
    Q_INVOKABLE double scaleFor(double width, double userScale, bool autoScale) const
    {
        return effectiveScale(width, userScale, autoScale);
    }

    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);
    QObject *messageBar() const { return m_messageBar; }
    void setMessageBar(QObject *bar);

    QString appName() const { return QStringLiteral("Lumovka"); }
    QString authorCredit() const { return QStringLiteral("Tým Lumovka"); }
    QString issueTrackerUrl() const { return QStringLiteral("https://github.com/lumovka/lumovka/issues"); }
    QString chatHandle() const { return QStringLiteral("lumovka"); }
    QString footer() const { return QStringLiteral("Lumovka · vytvořeno s láskou k filmům"); }
    QString logFilePath() const;
    QString fileExplorerName() const;

    // Version and build number; "-" when unknown.
    Q_INVOKABLE QString appVersion() const;
    Q_INVOKABLE QString buildNumber() const;

    // Shows a message in the window's message bar for 4 seconds.
    Q_INVOKABLE void showMessage(const QString &text);
    Q_INVOKABLE void copyToClipboard(const QString &text);
    Q_INVOKABLE bool openUrl(const QString &url);
    // Reveals the log file in the system's file manager. Returns the message
    // to show on failure, or an empty text.
    Q_INVOKABLE QString openLogFile();
    // Haptic impulses: requests to the platform; desktops have none.
    Q_INVOKABLE void hapticLight() {}
    Q_INVOKABLE void hapticSelection() {}
    // Address for an Image: network images go through the disk-backed cache.
    Q_INVOKABLE QString cachedImage(const QString &url) const;
    // TMDB image address of a path at a size ("w342", ...), empty for none.
    Q_INVOKABLE QString tmdbImage(const QString &path, const QString &size = QStringLiteral("w500")) const;
    Q_INVOKABLE QString qrCode(const QString &text) const;
    Q_INVOKABLE QString icon(const QString &name, const QString &color = QStringLiteral("#ffffff")) const;

Q_SIGNALS:
    void navigatorChanged();
    void messageBarChanged();

private:
    QPointer<QObject> m_navigator;
    QPointer<QObject> m_messageBar;
};
