#pragma once

#include <QString>

namespace Paths {
// "<documents>/lumovka_data", created when missing.
QString dataRoot();
// "<config folder>/lumovka" (preferences and config.json), created when missing.
QString configDir();
// A per-user cache folder for images and other re-downloadable data.
QString cacheDir();
// True when name is a single, plain path component usable as a folder name.
bool isSafeFolderName(const QString &name);
}
