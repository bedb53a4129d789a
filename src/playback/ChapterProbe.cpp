/*
 * Finds a title's chapters, first from the playing engine and otherwise from an ffprobe child
 * process. The stream reaches ffprobe on its standard input: a local file is opened as that input,
 * while a network stream is downloaded here and written into the pipe until a byte limit is
 * reached. ffprobe's JSON answer is then parsed into the list. The probe throws when ffprobe fails
 * to start, hangs or crashes, and the caller turns that into "no chapters" so playback is not
 * disturbed.
 */
#include "ChapterProbe.h"

#include "Http.h"
#include "MpvPlayer.h"

#include <QCoro/QCoroProcess>
#include <QDebug>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace ChapterProbe {

QStringList arguments(bool localFile)
{
    // Only the channel the stream arrives through may be opened: ffprobe
    // must not follow references inside the stream to other places.
    return {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-print_format"), QStringLiteral("json"),
            QStringLiteral("-show_chapters"), QStringLiteral("-protocol_whitelist"),
            localFile ? QStringLiteral("file") : QStringLiteral("pipe"), QStringLiteral("-i"),
            // A regular file on standard input stays seekable through
            // /dev/stdin; a pipe is read as it comes.
            localFile ? QStringLiteral("file:/dev/stdin") : QStringLiteral("pipe:0")};
}

QCoro::Task<std::optional<QList<VideoChapter>>> probe(QString address, bool localFile)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("ffprobe"));
    process->setArguments(arguments(localFile));
    process->setStandardErrorFile(QProcess::nullDevice());
    // Declared after process and therefore destroyed before it: abort() can emit finished(), and
    // the handler connected below still uses the process.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(nullptr, [](QNetworkReply *r) {
        r->abort();
        r->deleteLater();
    });
    if (localFile) {
        const QUrl url(address);
        // Accepts both a file: URL and a plain path.
        process->setStandardInputFile(url.isLocalFile() ? url.toLocalFile() : address);
    }
    auto coro = qCoro(*process);
    if (!co_await coro.start())
        throw std::runtime_error(("ffprobe could not be started: " + process->errorString()).toStdString());

    if (!localFile) {
        // Piped as it arrives; ffprobe stops reading once it has what it
        // needs, and gets no more than kPipedBytes.
        reply.reset(Http::manager().get(QNetworkRequest(QUrl(address))));
        QProcess *p = process.get();
        QNetworkReply *r = reply.get();
        auto sent = std::make_shared<qint64>(0);
        auto pump = [p, r, sent] {
            if (p->state() != QProcess::Running)
                return;
            // Reads no more than what is left of the limit: with 16,777,000 of the 16,777,216
            // bytes sent, at most 216 more are taken.
            const QByteArray data = r->read(kPipedBytes - *sent);
            *sent += data.size();
            if (!data.isEmpty())
                p->write(data);
            if (*sent >= kPipedBytes) {
                r->abort();
                p->closeWriteChannel();
            }
        };
        QObject::connect(r, &QNetworkReply::readyRead, p, pump);
        // Data that came with the end of the download is passed on first. After an error or an
        // abort it is skipped, but the channel is closed either way, as ffprobe would otherwise
        // keep waiting for more input.
        QObject::connect(r, &QNetworkReply::finished, p, [p, r, pump] {
            if (r->error() == QNetworkReply::NoError)
                pump();
            p->closeWriteChannel();
        });
    }

    if (!co_await coro.waitForFinished(60'000)) {
        process->kill();
        throw std::runtime_error("ffprobe timed out");
    }
    if (process->exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("ffprobe crashed");
    if (process->exitCode() != 0) {
        qInfo().noquote() << "[PlayerScreen] ffprobe failed with exit code" << process->exitCode();
        co_return std::nullopt;
    }
    co_return PlayerTracks::parseChapters(process->readAllStandardOutput());
}

QCoro::Task<std::optional<QList<VideoChapter>>> load(MpvPlayer *engine, QString address, bool localFile)
{
    qInfo().noquote() << "[PlayerScreen] Loading chapters for" << Http::maskSecrets(address);
    QList<VideoChapter> fromEngine;
    if (engine)
        fromEngine = engine->chapters();
    if (!fromEngine.isEmpty()) {
        qInfo().noquote() << QStringLiteral("[PlayerScreen] Found %1 chapters (engine)").arg(fromEngine.size());
        co_return fromEngine;
    }
    // Exceptions from probe() end here, so a failed probe looks to the caller like a stream
    // without a chapter list.
    try {
        const auto chapters = co_await probe(address, localFile);
        if (chapters)
            qInfo().noquote() << QStringLiteral("[PlayerScreen] Found %1 chapters (ffprobe)").arg(chapters->size());
        co_return chapters;
    } catch (const std::exception &e) {
        qInfo().noquote() << "[PlayerScreen] Error loading chapters:" << e.what();
    }
    co_return std::nullopt;
}

} // namespace ChapterProbe
