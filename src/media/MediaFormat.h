#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The episode grid's layout for one width, for QML.
struct EpisodeGridLayout
{
    Q_GADGET
    QML_VALUE_TYPE(episodeGridLayout)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(int gap MEMBER gap)
    Q_PROPERTY(double aspect MEMBER aspect)
    Q_PROPERTY(int textSize MEMBER textSize)
    Q_PROPERTY(int iconSize MEMBER iconSize)
    Q_PROPERTY(int cardHeight MEMBER cardHeight)
public:
    int columns = 1;
    int gap = 8;
    double aspect = 2.5;
    int textSize = 13;
    int iconSize = 40;
    int cardHeight = 110;
};

// The media screens' texts and layout rules in QML.
class MediaFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static EpisodeGridLayout episodeGrid(double width);
    Q_INVOKABLE static QString percentText(double percent);
    Q_INVOKABLE static QString resumeQuestion(int seconds);
};
