#include "Http.h"

#include <QCoro/QCoroNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>

namespace Http {

QNetworkAccessManager &manager()
{
    // One client per thread: the UI loop's is shared by every service, worker
    // threads (guide imports) get their own.
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *nam = new QNetworkAccessManager;
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        managers.setLocalData(nam);
    }
    return *managers.localData();
}

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QCoro::Task<Reply> send(Method method, QNetworkRequest request, QByteArray body, int timeoutMs)
{
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    QNetworkAccessManager &nam = manager();
    QNetworkReply *raw = nullptr;
    switch (method) {
    case Method::Get: raw = nam.get(request); break;
    case Method::Post: raw = nam.post(request, body); break;
    case Method::Put: raw = nam.put(request, body); break;
    case Method::Delete:
        raw = body.isEmpty() ? nam.deleteResource(request) : nam.sendCustomRequest(request, "DELETE", body);
        break;
    case Method::Head: raw = nam.head(request); break;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    Reply result;
    result.url = request.url();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.error = reply->error();
    result.errorString = reply->errorString();
    if (result.error == QNetworkReply::OperationCanceledError && timeoutMs > 0 && result.status == 0)
        result.errorString = QStringLiteral("Request timed out after %1 ms").arg(timeoutMs);
    co_return result;
}

QCoro::Task<Reply> get(QNetworkRequest request, int timeoutMs)
{
    return send(Method::Get, std::move(request), {}, timeoutMs);
}

QString maskSecrets(const QString &text)
{
    static const QRegularExpression wst(QStringLiteral("(wst=)[^&#\\s\"']*"));
    QString out = text;
    out.replace(wst, QStringLiteral("\\1***"));
    return out;
}

} // namespace Http
