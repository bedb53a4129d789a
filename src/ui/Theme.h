/*
 * Offers QML a fixed palette, looked up by role name in two maps that are filled when the object
 * is built. Apart from the seed, the named colours come from the dark map, as does role(); the
 * light scheme is reached only as a whole map. Every property is CONSTANT, so QML bindings are not
 * told of changes: making the palette switchable would need notify signals as well as new maps.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The application's colours: the Material 3 dark tonal-spot scheme of the
// teal seed (0xFF009688). The light scheme exists for completeness.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QVariantMap dark READ dark CONSTANT)
    Q_PROPERTY(QVariantMap light READ light CONSTANT)
    Q_PROPERTY(bool surfaceIsDark READ surfaceIsDark CONSTANT)
    Q_PROPERTY(int themeAnimationMs READ themeAnimationMs CONSTANT)
public:
    // Alpha comes first, so the value must be read with fromRgba(), which keeps that byte.
    static constexpr quint32 kSeed = 0xFF009688;
    explicit Theme(QObject *parent = nullptr);

    QColor seed() const { return QColor::fromRgba(kSeed); }
    QColor primary() const { return role("primary"); }
    QColor onPrimary() const { return role("onPrimary"); }
    QColor primaryContainer() const { return role("primaryContainer"); }
    QColor onPrimaryContainer() const { return role("onPrimaryContainer"); }
    QColor secondary() const { return role("secondary"); }
    QColor surface() const { return role("surface"); }
    QColor surfaceContainer() const { return role("surfaceContainer"); }
    QColor surfaceContainerHigh() const { return role("surfaceContainerHigh"); }
    QColor surfaceContainerHighest() const { return role("surfaceContainerHighest"); }
    QColor onSurface() const { return role("onSurface"); }
    QColor onSurfaceVariant() const { return role("onSurfaceVariant"); }
    QColor outline() const { return role("outline"); }
    QColor error() const { return role("error"); }
    // Returned by value; Qt's implicit sharing makes the copy cheap.
    QVariantMap dark() const { return m_dark; }
    QVariantMap light() const { return m_light; }
    // Relative luminance of the surface below 0.5.
    bool surfaceIsDark() const;
    int themeAnimationMs() const { return 200; }

    // Names are case-sensitive keys of the scheme's role list. An unknown name raises no error but
    // gives an invalid QColor, so a misspelt role shows up only on screen.
    Q_INVOKABLE QColor role(const QString &name) const { return m_dark.value(name).value<QColor>(); }

private:
    // Filled in the constructor's initialiser list and not written again, which is what the
    // CONSTANT properties rely on.
    QVariantMap m_dark;
    QVariantMap m_light;
};
