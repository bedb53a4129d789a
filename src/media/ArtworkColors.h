#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The colour scheme of a title's artwork: the image is fetched (at most
// 5 s), reduced so that its longer side is 112, quantised and scored on a
// worker thread, and the best colour seeds a dark tonal scheme. Until that
// succeeds `valid` is false and the colours are the application theme's.
class ArtworkColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(bool extracting READ extracting NOTIFY extractingChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
public:
    static constexpr int kFirstFrameTimeoutMs = 5000;

    explicit ArtworkColors(QObject *parent = nullptr);

    bool valid() const { return m_valid; }
    bool extracting() const { return m_extracting; }
    QColor primary() const { return role("primary"); }
    QColor onPrimary() const { return role("onPrimary"); }
    QColor surface() const { return role("surface"); }
    QColor surfaceContainerHigh() const { return role("surfaceContainerHigh"); }
    QColor onSurface() const { return role("onSurface"); }
    QColor onSurfaceVariant() const { return role("onSurfaceVariant"); }
    QColor secondaryContainer() const { return role("secondaryContainer"); }
    QColor onSecondaryContainer() const { return role("onSecondaryContainer"); }
    Q_INVOKABLE QColor role(const QString &name) const;

    // Starts an extraction unless one runs or one succeeded; an empty
    // address does nothing.
    Q_INVOKABLE void extract(const QString &address);
    // The roles of the dark scheme seeded by the artwork's best colour;
    // empty when the image cannot be read.
    static QVariantMap schemeOf(const QImage &image);

Q_SIGNALS:
    void changed();
    void extractingChanged();

private:
    void setExtracting(bool on);
    QVariantMap m_roles;
    bool m_valid = false;
    bool m_extracting = false;
};
