#pragma once

#include "MediaTagParser.h"
#include "StreamFilterOptions.h"
#include "StreamRecords.h"

#include <QList>

// The user's ad-hoc filter inside the stream selection dialog: which files
// stay, and in which order.
namespace StreamPreferenceFilter {
QList<StreamInfo> applyCustomFilter(const QList<StreamInfo> &streams, const CustomFilterOptions &options);
QList<StreamInfo> sortStreamsByPreference(const QList<StreamInfo> &streams, const CustomFilterOptions &options);

bool hasAudio(const QString &label, const QString &language);
bool matches(const StreamInfo &stream, const CustomFilterOptions &options);
bool isHdr(const QString &techTags);
int resolutionRank(const QString &text);
int qualityRank(const QString &text);
int score(const StreamInfo &stream, const CustomFilterOptions &options);
}
