#pragma once

#include <QByteArray>
#include <QString>

// Writes go to a temporary file in the same folder which is flushed to disk
// and renamed over the target, so readers see either the old or the new
// content, never a torn file.
namespace AtomicFile {
// Returns false (and sets *errorString when given) on failure; the old file
// is then left untouched. Missing parent folders are created.
bool write(const QString &path, const QByteArray &data, QString *errorString = nullptr);
}
