/*
 * Keeps a request (source, type, id) and the last answer to it. Changing the request only signals;
 * nothing is loaded until fetch() is called, and a failed request leaves the earlier answer
 * untouched.
 */
#include "PosterDetails.h"

#include "Tasks.h"
#include "UiKit.h"

void PosterDetails::setSource(PosterSource *source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT requestChanged();
}

void PosterDetails::setType(const QString &t)
{
    if (t == m_type)
        return;
    m_type = t;
    Q_EMIT requestChanged();
}

void PosterDetails::setTmdbId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    Q_EMIT requestChanged();
}

void PosterDetails::fetch()
{
    if (!m_source || m_id <= 0)
        return;
    // The values go in as parameters, which the coroutine frame copies; captures would die with
    // the temporary lambda.
    fireAndForget(
        [](QPointer<PosterDetails> self, QPointer<PosterSource> source, QString type, int id) -> QCoro::Task<> {
            const std::optional<PosterArt> art = co_await source->posterArt(type, id);
            if (!self || !art)
                co_return;
            self->m_fetched = true;
            self->m_url = UiKit::tmdbImageUrl(art->path, QStringLiteral("w342"));
            self->m_title = art->title;
            Q_EMIT self->resultChanged();
        }(this, m_source, m_type, m_id),
        "PosterDetails");
}
