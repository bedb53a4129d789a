#pragma once

#include <QSet>
#include <QString>
#include <optional>

// The HDR requirement of the user's ad-hoc filter.
enum class HdrMode { Any, HdrOnly, SdrOnly };

QString hdrModeName(HdrMode mode);                        // "any", "hdrOnly", "sdrOnly"
std::optional<HdrMode> hdrModeFromName(const QString &name);

// The user's ad-hoc stream filter (custom filter dialog).
struct CustomFilterOptions
{
    std::optional<QString> minResolution; // "2160p", "1080p", "720p", "480p"
    QSet<QString> languages;              // among "CZ", "SK", "EN"
    std::optional<qint64> minSizeMb;
    std::optional<qint64> maxSizeMb;
    HdrMode hdrMode = HdrMode::Any;

    bool setsCriterion() const
    {
        return minResolution.has_value() || !languages.isEmpty() || minSizeMb.has_value() || maxSizeMb.has_value()
               || hdrMode != HdrMode::Any;
    }
};

struct CustomFilterResult
{
    CustomFilterOptions options;
};
