#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the trailer dialog finds a video's embed page: the configured
// embed base ("trailerEmbedBase") with the video key appended as one path
// segment (a key can never reach another path or add a query).
class TrailerSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString embedAddress(const QString &videoKey);
};
