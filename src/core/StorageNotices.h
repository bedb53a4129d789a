#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Problems with the user's own files that the user must hear about: a damaged
// file set aside, a file from a newer version left alone, a write that did
// not reach the disk. Each notice is one Czech sentence for the message bar.
// Notices raised before anybody listens (while starting, before the window
// exists) wait until the first listener takes them.
class StorageNotices : public QObject
{
    Q_OBJECT
public:
    static StorageNotices &instance();

    // Logs the notice and hands it to the listeners, or keeps it for later.
    // From another thread, that happens on this object's thread.
    void report(const QString &text);
    // The notices nobody has taken yet, oldest first; the list is emptied.
    QStringList takePending();
    // Called by the listener that shows notices: from now on they are emitted.
    void setListening(bool listening) { m_listening = listening; }

    // Renames a damaged or foreign file to "<name>.damaged-<yyyyMMdd-HHmmss>"
    // beside it (never deletes or overwrites it); gives the new path, or an
    // empty string when it could not be moved.
    static QString setAside(const QString &path);

Q_SIGNALS:
    void reported(const QString &text);

private:
    explicit StorageNotices(QObject *parent = nullptr) : QObject(parent) {}
    QStringList m_pending;
    bool m_listening = false;
};
