#pragma once

#include <QString>

namespace Paths {
// The data folder (profiles, their settings, watch history and guides),
// created when missing: "$LUMOVKA_DATA_DIR", else the preference
// "data_folder" (an absolute path), else "<documents>/lumovka_data" when an
// installation already keeps its profiles there, else
// "$XDG_DATA_HOME/lumovka".
QString dataRoot();
// The same folder without creating it.
QString dataRootLocation();
// "$XDG_STATE_HOME/lumovka" (default "~/.local/state/lumovka"): the log; not created here.
QString stateDir();
// "<config folder>/lumovka" (preferences and config.json), created when missing.
QString configDir();
// A per-user cache folder for images and other re-downloadable data.
QString cacheDir();
// True when name is a single, plain path component usable as a folder name.
bool isSafeFolderName(const QString &name);

// The application's data (watch history, IPTV addresses with their accounts,
// settings) is private to the user: its folders are 0700, its files 0600.
// Creates the folder (with parents) and narrows the folder itself.
bool ensurePrivateDir(const QString &path);
// Before a database opens the file: creates it empty and private when it does
// not exist yet, and narrows an existing one (SQLite gives its journal files
// the database's permissions).
bool preparePrivateFile(const QString &path);
}
