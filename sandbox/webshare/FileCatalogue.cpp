/*
 * Builds a fixed, made-up catalogue of uploaded files and answers lookups and searches over it.
 * titles() gathers films and series from the TMDB catalogue plus a few extra ones, build() turns
 * each title into a spread of differently styled file names, and files() keeps the result for the
 * life of the process. fileByIdent() and search() build their own indexes over that one list on
 * first use, so the list must not change afterwards. Names, idents and sizes come from hashes and
 * counters rather than random numbers, so the same titles give the same catalogue on every run.
 */
#include "FileCatalogue.h"

#include "media/MediaServing.h"
#include "tmdb/TmdbCatalogue.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace FileCatalogue {

namespace {
// Kolja's DVD rip and Sherlock's dubbed S01E02 were withdrawn; Stopy v mlze
// was never uploaded at all.
constexpr int kWithdrawnFilm = 11230;
constexpr int kWithdrawnSeries = 19885;
constexpr int kNeverUploaded = 980011;

// Turns a title into the dotted style of release names.
QString dotted(const QString &title)
{
    QString s = title;
    s.remove(QLatin1Char(':'));
    s.remove(QLatin1Char(','));
    // Must run before the plain space replacement: "Dr. House" becomes "Dr.House" here, where
    // replacing spaces alone would give "Dr..House".
    s.replace(QLatin1String(". "), QLatin1String("."));
    s.replace(QLatin1Char(' '), QLatin1Char('.'));
    return s;
}

// The ident is taken from a SHA-1 of name and serial, so two uploads with the same name still get
// different idents. The serial counts files in build order, so inserting an add() or reupload()
// call changes the idents of all files after it.
QString makeIdent(const QString &name, int serial)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray digest = QCryptographicHash::hash((name + QLatin1Char('#') + QString::number(serial)).toUtf8(),
                                                       QCryptographicHash::Sha1);
    QString ident;
    // Ten of the digest's twenty bytes are used. The quint8 cast keeps the index from going
    // negative where char is signed, and 62 must match the length of the alphabet.
    for (int i = 0; i < 10; ++i)
        ident += QLatin1Char(alphabet[quint8(digest.at(i)) % 62]);
    return ident;
}

// A size that looks measured: the given MB plus a stable odd remainder.
qint64 sizeOf(double mb, const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // At most 65535 * 13 = 851955 bytes, so the remainder stays below one MB.
    const qint64 jitter = (quint8(digest.at(0)) << 8 | quint8(digest.at(1))) * 13;
    return qint64(mb * 1048576.0) + jitter;
}

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QList<File> build()
{
    QList<File> out;
    int serial = 0;
    auto add = [&out, &serial](const QString &name, double mb, bool episode) {
        out.append(File{makeIdent(name, serial++), name, sizeOf(mb, name), episode});
    };
    // Marks the file added last, so it has to follow directly after the add() it is meant for.
    auto withdrawn = [&out]() { out.last().withdrawn = true; };
    // Repeats the last file with the same name and size under a fresh ident, as a duplicate
    // upload.
    auto reupload = [&out, &serial]() {
        File copy = out.last();
        copy.ident = makeIdent(copy.name, serial++);
        out.append(copy);
    };

    for (const Title &t : titles()) {
        const QString cz = t.czech, en = t.english, y = t.year, d = dotted(t.czech), de = dotted(t.english);
        if (!t.series) {
            // A film from 1999 also gets a name with 2005, which a search for title and year
            // should rank below the right ones.
            const QString other = QString::number(y.toInt() + 6);
            add(QStringLiteral("%1.%2.2160p.UHD.BluRay.x265.10bit.HDR.DTS-HD.MA.7.1.CZ.EN-Group.mkv").arg(d, y), 18600, false);
            add(QStringLiteral("%1.%2.1080p.WEB-DL.DDP5.1.H.264.CZ.EN.mkv").arg(d, y), 6240, false);
            add(QStringLiteral("%1 (%2) CZ dabing 1080p.mkv").arg(cz, y), 4120, false);
            reupload();
            add(QStringLiteral("%1 %2 720p CZ titulky.mp4").arg(cz, y), 1430, false);
            add(QStringLiteral("%1.%2.1080p.BluRay.x264.ENG.CZTITULKY.mkv").arg(de, y), 8030, false);
            add(QStringLiteral("%1.%2.2160p.WEB-DL.DV.HDR10.HEVC.Atmos.EN.MKV").arg(de, y), 15200, false); // uploader's case
            add(QStringLiteral("%1 %2 DVDRip XviD CZ.avi").arg(cz, y), 700, false);
            if (t.tmdbId == kWithdrawnFilm)
                withdrawn();
            add(QStringLiteral("%1 %2 SK dabing 720p.mp4").arg(cz, y), 1210, false);
            add(QStringLiteral("%1 %2 CZ 1080p.mkv").arg(cz, other), 3900, false);          // another film, another year
            add(QStringLiteral("%1 %2 CZ.rar").arg(cz, y), 3850, false);                    // archive
            add(QStringLiteral("%1 %2 CZ titulky.srt").arg(cz, y), 0.08, false);             // subtitles only
            add(QStringLiteral("%1.%2.1080p.WEB-DL.CZ.mkv.part").arg(d, y), 2100, false);   // broken upload
            add(QStringLiteral("%1 %2 CZ dabing.mkv.crdownload").arg(cz, y), 950, false);
            add(QStringLiteral("%1 %2 trailer CZ.mp4").arg(cz, y), 35, false);
            continue;
        }
        for (int s = 1; s <= t.seasons; ++s) {
            for (int e = 1; e <= t.episodes; ++e) {
                const QString m = QStringLiteral("S%1E%2").arg(two(s), two(e));
                add(QStringLiteral("%1.%2.1080p.WEB-DL.x265.CZ.EN.mkv").arg(d, m), 1650 + 10 * e, true);
                // Only the first episode of each season gets a duplicate, made from the 1080p file
                // just added.
                if (e == 1)
                    reupload();
                add(QStringLiteral("%1.%2.720p.HDTV.x264.EN.mkv").arg(de, m), 720 + 5 * e, true);
                // Season and episode are not padded here: this name has 1x2 where the others have
                // S01E02.
                add(QStringLiteral("%1 %2x%3 CZ dabing.avi").arg(cz).arg(s).arg(e), 350 + e, true);
                if (t.tmdbId == kWithdrawnSeries && s == 1 && e == 2)
                    withdrawn();
                add(QStringLiteral("%1 %2 CZ.mp4").arg(m, cz), 520 + e, true);               // marker first
                add(QStringLiteral("%1 %2 CZ titulky.srt").arg(cz, m), 0.05, true);
            }
            // A whole-season archive carries no episode marker in its name but is still flagged as
            // an episode.
            add(QStringLiteral("%1 %2. série CZ komplet.rar").arg(cz).arg(s), 9000, true);
        }
    }
    return out;
}
} // namespace

const QList<Title> &titles()
{
    static const QList<Title> list = [] {
        QList<Title> out;
        // The TMDB catalogue's films and series (first two seasons, up to
        // eight episodes each, keep the lists of a search realistic in size).
        for (const TmdbCatalogue::Film &f : TmdbCatalogue::films())
            if (f.tmdbId != kNeverUploaded)
                out.append({f.tmdbId, f.titleCs, f.titleEn, QString::number(f.year()), false, 0, 0});
        for (const TmdbCatalogue::Series &s : TmdbCatalogue::series()) {
            int seasons = 0, episodes = 0;
            for (const TmdbCatalogue::Season &season : s.seasons) {
                if (season.number < 1 || season.number > 2)
                    continue;
                seasons = qMax(seasons, season.number);
                // One episode count serves all seasons of a series: seasons of 6 and 10 episodes
                // give 8 for both, since 10 is capped first and the larger value wins.
                episodes = qMax(episodes, qMin(season.episodeCount, 8));
            }
            if (seasons > 0)
                out.append({s.tmdbId, s.nameCs, s.nameEn, QString::number(s.year()), true, seasons, episodes});
        }
        // Uploads of titles the TMDB catalogue does not list.
        out.append({0, QStringLiteral("Dr. House"), QStringLiteral("House"), QStringLiteral("2004"), true, 2, 6});
        out.append({0, QStringLiteral("Cats"), QStringLiteral("Cats"), QStringLiteral("2019"), false, 0, 0});
        out.append({0, QStringLiteral("Návrat idiota"), QStringLiteral("Return of the Idiot"), QStringLiteral("1999"), false, 0, 0});
        return out;
    }();
    return list;
}

const QList<File> &files()
{
    static const QList<File> list = build();
    return list;
}

// Returns nullptr for an unknown ident. The pointers lead into the static list behind files(), so
// they stay valid after the call and the caller must not delete them.
const File *fileByIdent(const QString &ident)
{
    static const QHash<QString, const File *> index = [] {
        QHash<QString, const File *> h;
        for (const File &f : files())
            h.insert(f.ident, &f);
        return h;
    }();
    return index.value(ident, nullptr);
}

// Reduces text to lower-case ASCII words separated by single spaces, so names and queries compare
// alike: "Návrat.idiota" and "navrat idiota" fold to the same text.
QString fold(const QString &text)
{
    // Holds lower-case letters only, which is enough because the text is lowered before the
    // lookup.
    static const QHash<QChar, QChar> map = [] {
        QHash<QChar, QChar> m;
        const QList<QPair<QString, QChar>> groups{
            {QStringLiteral("áàäâã"), u'a'}, {QStringLiteral("čć"), u'c'}, {QStringLiteral("ď"), u'd'},
            {QStringLiteral("éěèëê"), u'e'}, {QStringLiteral("íìïî"), u'i'}, {QStringLiteral("ňñ"), u'n'},
            {QStringLiteral("óòöôõ"), u'o'}, {QStringLiteral("ř"), u'r'}, {QStringLiteral("šś"), u's'},
            {QStringLiteral("ť"), u't'}, {QStringLiteral("úůùüû"), u'u'}, {QStringLiteral("ýÿ"), u'y'},
            {QStringLiteral("žźż"), u'z'}};
        for (const auto &g : groups)
            for (QChar c : g.first)
                m.insert(c, g.second);
        return m;
    }();
    QString out;
    for (QChar c : text.toLower()) {
        c = map.value(c, c);
        // Letters outside the map and ASCII turn into spaces too, so they split a word in two
        // rather than vanish.
        out += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char(' ');
    }
    return out.simplified();
}

// Words without a digit must all occur in a name as whole words; words with a digit only affect
// the order. For "Cats 2019" the names with 2019 come first and the one with 2025 still follows.
// Archives, subtitles and withdrawn files are returned as well, so callers have to check isVideo()
// and the withdrawn flag themselves.
QList<File> search(const QString &query)
{
    // The words of every name, folded once.
    static const QList<QSet<QString>> nameWords = [] {
        QList<QSet<QString>> out;
        for (const File &f : files()) {
            const QStringList words = fold(f.name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            out.append(QSet<QString>(words.cbegin(), words.cend()));
        }
        return out;
    }();
    const QStringList words = fold(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression digit(QStringLiteral("\\d"));
    QStringList required, ranking;
    for (const QString &w : words)
        (w.contains(digit) ? ranking : required).append(w);
    // A query of digit words alone, such as "1999", would otherwise require nothing and match
    // every file.
    if (required.isEmpty())
        required = ranking;
    // An empty query, or one of punctuation only, finds nothing.
    if (required.isEmpty())
        return {};
    // Names holding the ranking words (year, episode) come first.
    QList<QPair<int, qsizetype>> hits;
    for (qsizetype i = 0; i < files().size(); ++i) {
        // nameWords was filled in the order of files(), so the same index refers to the same file
        // in both.
        const QSet<QString> &nw = nameWords.at(i);
        if (!std::all_of(required.cbegin(), required.cend(), [&nw](const QString &w) { return nw.contains(w); }))
            continue;
        const int rank = int(std::count_if(ranking.cbegin(), ranking.cend(), [&nw](const QString &w) { return nw.contains(w); }));
        hits.append({rank, i});
    }
    // The stable sort keeps catalogue order among names of equal rank.
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<File> out;
    for (const auto &h : hits)
        out.append(files().at(h.second));
    return out;
}

QString mediaFileFor(const File &file)
{
    // The ending decides before the episode flag does, so an .mp4 episode gets the MP4 clip too.
    if (file.name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return MediaServing::mp4Clip();
    // Matroska, AVI and the rest: the player reads the container, not the name.
    return file.episode ? MediaServing::episodeClip() : MediaServing::filmClip();
}

// Looks only at the end of the name, ignoring case: ".MKV" counts as video, while ".mkv.part" and
// ".mkv.crdownload" do not.
bool isVideo(const File &file)
{
    static const QStringList endings{".mkv", ".mp4", ".avi", ".m4v", ".mov", ".wmv", ".mpg", ".mpeg", ".ts", ".webm"};
    return std::any_of(endings.cbegin(), endings.cend(),
                       [&file](const QString &e) { return file.name.endsWith(e, Qt::CaseInsensitive); });
}

} // namespace FileCatalogue
