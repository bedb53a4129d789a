/*
 * Converts the HDR mode to its name and back; the reverse lookup compares against the forward
 * mapping, so it is case-sensitive and unknown names give none.
 */
#include "StreamFilterOptions.h"

QString hdrModeName(HdrMode mode)
{
    switch (mode) {
    case HdrMode::Any: return QStringLiteral("any");
    case HdrMode::HdrOnly: return QStringLiteral("hdrOnly");
    case HdrMode::SdrOnly: return QStringLiteral("sdrOnly");
    }
    return QStringLiteral("any");
}

std::optional<HdrMode> hdrModeFromName(const QString &name)
{
    for (HdrMode m : {HdrMode::Any, HdrMode::HdrOnly, HdrMode::SdrOnly}) {
        if (hdrModeName(m) == name)
            return m;
    }
    return std::nullopt;
}
