#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The shell's own facts for its pages: the interface-scale formula, the
// build's texts and identity, and the log file.
class AppShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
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

    QString appName() const { return QStringLiteral("Lumovka"); }
    QString authorCredit() const { return QStringLiteral("Tým Lumovka"); }
    QString issueTrackerUrl() const { return QStringLiteral("https://github.com/lumovka/lumovka/issues"); }
    QString chatHandle() const { return QStringLiteral("lumovka"); }
    QString footer() const { return QStringLiteral("Lumovka · vytvořeno s láskou k filmům"); }
    QString logFilePath() const;
    QString fileExplorerName() const;

    // The version ("-" when unknown) and the build's identifier (the source
    // revision it was built from; empty when unknown).
    Q_INVOKABLE QString appVersion() const;
    Q_INVOKABLE QString buildId() const;
    // "Verze: 0.1.0 (1a2b3c4)", without parentheses when the build has no
    // identifier.
    Q_INVOKABLE QString versionLine() const;

    // Reveals the log file in the system's file manager. Returns the message
    // to show on failure, or an empty text.
    Q_INVOKABLE QString openLogFile();
};
