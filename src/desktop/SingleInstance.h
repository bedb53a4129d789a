#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running Lumovka per data folder: the first start listens on a local
// socket in the runtime folder; a later start asks it to raise its window
// and then leaves, so two processes never share the profile databases and
// keychain entries.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `key` names what must be unique (the data folder).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only one and now listens; false when
    // another one runs (it has been asked to raise its window).
    bool claim();

    // "<runtime folder>/lumovka-<hash of key>.sock".
    static QString socketPath(const QString &key);

Q_SIGNALS:
    // A later start wants the window in front.
    void activationRequested();

private:
    bool forwardToRunning() const;

    QString m_path;
    QLocalServer *m_server = nullptr;
};
