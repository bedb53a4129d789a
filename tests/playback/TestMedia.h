#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtTest>

// Real media for the playback tests, made with ffmpeg once per build folder
// (kept between runs: the files only depend on the commands below).
namespace TestMedia {

inline QString folder()
{
    QString base = qEnvironmentVariable("LUMOVKA_BUILD_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/test-media/playback-v1");
    QDir().mkpath(dir);
    return dir;
}

// Several test programs run at once over the same folder: each builds the
// file under its own name and moves it in; whoever is second keeps the
// first one's file.
inline bool run(const QStringList &args, const QString &output)
{
    if (QFileInfo::exists(output))
        return true;
    const QString partial =
        output + QStringLiteral(".%1.part.mkv").arg(QCoreApplication::applicationPid());
    QStringList full = args;
    full.append(partial);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + full);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << p.readAll();
        QFile::remove(partial);
        return false;
    }
    if (QFile::rename(partial, output))
        return true;
    QFile::remove(partial);
    return QFileInfo::exists(output);
}

// Inputs are written under a per-process name, so one program never
// truncates a file another program's ffmpeg is reading.
inline QString writeInput(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    const QString own = info.path() + QStringLiteral("/%1.%2.%3")
                                          .arg(info.completeBaseName())
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(info.suffix());
    QFile f(own);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return own;
}

inline void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// Gives the private test HOME a silent ALSA default device, so the engine
// has an audio output (the test machines have no sound card).
inline void useSilentAudio()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && qEnvironmentVariableIsSet("LUMOVKA_TEST_ROOT"))
        write(home + QStringLiteral("/.asoundrc"), QByteArray("pcm.!default { type null }\nctl.!default { type hw card 0 }\n"));
}

// 12 s, 320x180, two audio tracks (cze, eng), Czech subtitles (default),
// chapters "Intro" 0-4 s, "Kapitola 2" 4-8 s, "Úvod konce" 8-12 s.
inline QString chapteredClip()
{
    const QString dir = folder();
    const QString out = dir + QStringLiteral("/chaptered.mkv");
    if (QFileInfo::exists(out))
        return out;
    const QString subs = writeInput(dir + "/subs.srt", QByteArray("1\n00:00:00,000 --> 00:00:12,000\nAhoj světe\n\n"));
    const QString chapters = writeInput(dir + "/chapters.txt", QByteArray(";FFMETADATA1\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Intro\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=8000\ntitle=Kapitola 2\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=12000\ntitle=Úvod konce\n"));
    const bool ok = run({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=12", "-f", "lavfi", "-i",
                         "sine=f=440:d=12", "-f", "lavfi", "-i", "sine=f=660:d=12", "-i", subs, "-i", chapters, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                         "-map_chapters", "4", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                         "-g", "25", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=cze",
                         "-metadata:s:a:1", "language=eng", "-metadata:s:s:0", "language=cze", "-disposition:s:0",
                         "default"},
                        out);
    QFile::remove(subs);
    QFile::remove(chapters);
    return ok ? out : QString();
}

// A bit over an hour (3,700 s) of tiny still video, for the hour formats.
inline QString longClip()
{
    const QString out = folder() + QStringLiteral("/long.mkv");
    const bool ok = run({"-f", "lavfi", "-i", "color=c=navy:s=64x36:r=1:d=3700", "-c:v", "libx264", "-preset",
                         "ultrafast", "-g", "600", "-pix_fmt", "yuv420p"},
                        out);
    return ok ? out : QString();
}

// 720p, 30 s, for the frame-drop measurement.
inline QString hdClip()
{
    const QString out = folder() + QStringLiteral("/hd720.mkv");
    const bool ok = run({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=30", "-f", "lavfi", "-i",
                         "sine=f=440:d=30", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                         "-c:a", "aac"},
                        out);
    return ok ? out : QString();
}

} // namespace TestMedia
