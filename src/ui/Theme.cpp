/*
 * Builds both schemes once, in the constructor, as maps from role name to QColor, and judges
 * whether the surface is dark.
 */
#include "Theme.h"

#include "color/Scheme.h"

#include <cmath>

namespace {
QVariantMap schemeMap(bool dark)
{
    const mcu::DynamicScheme scheme = mcu::DynamicScheme::tonalSpot(mcu::Hct::fromInt(Theme::kSeed), dark);
    QVariantMap map;
    for (const std::string &name : mcu::DynamicScheme::roleNames())
        map.insert(QString::fromStdString(name), QColor::fromRgba(scheme.role(name)));
    return map;
}

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
} // namespace

Theme::Theme(QObject *parent) : QObject(parent), m_dark(schemeMap(true)), m_light(schemeMap(false)) {}

bool Theme::surfaceIsDark() const
{
    const QColor s = surface();
    // Channels are linearised before weighting. The weights sum to 1, so white gives 1.0 and black
    // 0.0.
    const double l = 0.2126 * channel(s.redF()) + 0.7152 * channel(s.greenF()) + 0.0722 * channel(s.blueF());
    return l < 0.5;
}
