#include "AtomicFile.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace AtomicFile {

bool write(const QString &path, const QByteArray &data, QString *errorString)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // A folder made here is private like the files in it.
    if (!QFileInfo::exists(folder) && !Paths::ensurePrivateDir(folder)) {
        if (errorString)
            *errorString = QStringLiteral("cannot create folder %1").arg(folder);
        return false;
    }
    // QSaveFile writes a temporary file next to the target, syncs it and
    // renames it over the target on commit; on any failure the target keeps
    // its old content.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    // Settings and profiles are the user's own: readable by nobody else
    // (this also narrows a file an older version left world-readable).
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}

} // namespace AtomicFile
