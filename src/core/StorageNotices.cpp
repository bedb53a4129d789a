#include "StorageNotices.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <utility>

StorageNotices &StorageNotices::instance()
{
    static StorageNotices *notices = new StorageNotices;
    return *notices;
}

void StorageNotices::report(const QString &text)
{
    // Workers (the watch history's) report too: the notice goes over to the
    // thread the listeners live on.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { report(text); }, Qt::QueuedConnection);
        return;
    }
    qWarning().noquote() << "[Storage] " + text;
    if (!m_listening) {
        if (!m_pending.contains(text))
            m_pending << text;
        return;
    }
    Q_EMIT reported(text);
}

QStringList StorageNotices::takePending()
{
    return std::exchange(m_pending, {});
}

QString StorageNotices::setAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // Two damaged copies in the same second keep apart.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}
