/*
 * Turns an image address into a set of named colours. extract() downloads the image, lets
 * schemeOf() decode and score it on a pool thread, then stores the roles and signals; role() reads
 * that result or falls back to the theme. m_extracting and m_valid form the gate: one extraction
 * at a time and none after a success, while a failure leaves the way open for another call.
 */
#include "ArtworkColors.h"

#include "Http.h"
#include "color/Quantize.h"
#include "color/Scheme.h"
#include "Tasks.h"
#include "Theme.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

ArtworkColors::ArtworkColors(QObject *parent) : QObject(parent) {}

QColor ArtworkColors::role(const QString &name) const
{
    // Once valid there is no fallback to the theme: a name missing from m_roles yields an invalid
    // QColor.
    if (m_valid)
        return m_roles.value(name).value<QColor>();
    static Theme theme;
    return theme.role(name);
}

void ArtworkColors::setExtracting(bool on)
{
    if (m_extracting == on)
        return;
    m_extracting = on;
    Q_EMIT extractingChanged();
}

QVariantMap ArtworkColors::schemeOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const std::vector<mcu::Argb> colors = mcu::extraction::candidateColors(image);
    if (colors.empty())
        return {};
    const mcu::DynamicScheme scheme = mcu::DynamicScheme::tonalSpot(mcu::Hct::fromInt(colors.front()), true);
    QVariantMap roles;
    for (const std::string &name : mcu::DynamicScheme::roleNames())
        roles.insert(QString::fromStdString(name), QColor::fromRgba(scheme.role(name)));
    return roles;
}

void ArtworkColors::extract(const QString &address)
{
    if (address.isEmpty() || m_extracting || m_valid)
        return;
    setExtracting(true);
    startForOwner(this, "ArtworkColors", [address_ = address](QPointer<ArtworkColors> self) -> QCoro::Task<> {
        const QString address = address_; // the lambda is gone after the first suspension
        Http::Limits limits;
        limits.idleTimeoutMs = kFirstFrameTimeoutMs;
        limits.deadlineMs = kFirstFrameTimeoutMs;
        limits.maxBodyBytes = Http::kMaxImageBytes;
        QNetworkRequest request{QUrl(address)};
        const Http::Reply reply = co_await Http::get(request, limits);
        // The object may be deleted during a wait, so self is tested after each co_await before it
        // is used.
        if (!self)
            co_return;
        if (!reply.ok()) {
            qInfo().noquote() << QStringLiteral("[ArtworkColors] Image failed: ") + reply.errorString;
            self->setExtracting(false);
            co_return;
        }
        const QByteArray bytes = reply.body;
        // The lambda owns its copy of the bytes and never touches self, so the worker does not
        // depend on the object still existing.
        auto work = [bytes] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            return schemeOf(reader.read());
        };
        QFuture<QVariantMap> future = QtConcurrent::run(work);
        QVariantMap roles = co_await future;
        if (!self)
            co_return;
        self->setExtracting(false);
        if (roles.isEmpty()) {
            qInfo().noquote() << QStringLiteral("[ArtworkColors] No dominant color found");
            co_return;
        }
        // Both fields are set before changed() goes out, because bindings read role() again on
        // that signal.
        self->m_roles = std::move(roles);
        self->m_valid = true;
        Q_EMIT self->changed();
    });
}
