#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Where the time goes while the player opens: each step of an opening is
// stamped once (the first time it happens) on a monotonic clock, from any
// thread, and logged at debug level under "lumovka.player.timeline" as
// milliseconds since the opening began.
namespace PlaybackTimeline {
// A new opening begins (the player page is being made); earlier stamps are
// dropped.
void begin();
// Stamps a step of the current opening; later stamps of the same step are
// ignored until the next begin().
void mark(const char *step);
// The current opening's stamps in order: step and monotonic time in
// nanoseconds (std::chrono::steady_clock since its epoch).
QList<QPair<QString, qint64>> marks();
} // namespace PlaybackTimeline
