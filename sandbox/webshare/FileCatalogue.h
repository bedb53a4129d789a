#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The files the sandbox's file hosts (Webshare, Prehrajto) offer: realistic
// release names for the sandbox's films and episodes, several qualities and
// languages per title, junk files, re-uploads (same name and size under
// another ident), wrong years, neighbouring episodes and names in English.
namespace FileCatalogue {

// The sandbox's TMDB films and series (sandbox/tmdb/TmdbCatalogue.h) and a
// few uploads of titles TMDB does not list.
struct Title
{
    int tmdbId = 0;   // 0 for titles outside the TMDB catalogue
    QString czech;    // the Czech TMDB title
    QString english;  // the English TMDB title
    QString year;
    bool series = false;
    int seasons = 0;
    int episodes = 0; // per season
};

struct File
{
    QString ident;    // 10 characters, stable between runs
    QString name;     // file name with extension
    qint64 size = 0;  // bytes
    bool episode = false;
    // A withdrawn upload: still listed by the search, but Webshare refuses
    // its link and its Prehrajto page has no player.
    bool withdrawn = false;
};

const QList<Title> &titles();
const QList<File> &files();
const File *fileByIdent(const QString &ident);

// Lower case, diacritics folded, other characters as single spaces.
QString fold(const QString &text);
// Files whose names hold every query word without digits (words with digits,
// such as years and episode markers, only rank), as a full-text search does.
QList<File> search(const QString &query);
// The generated clip that plays for a video file (see
// sandbox/media/MediaServing.h).
QString mediaFileFor(const File &file);
// Whether the file is a video by its extension (any case), as the service's
// "video" category sees it.
bool isVideo(const File &file);
} // namespace FileCatalogue
