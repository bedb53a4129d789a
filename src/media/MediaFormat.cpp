/*
 * Makes the MediaText rules callable from QML; episodeGrid() copies the plain GridLayout field by
 * field into a gadget QML can read, so a new layout field has to be added in both structs and
 * here.
 */
#include "MediaFormat.h"

#include "MediaText.h"

EpisodeGridLayout MediaFormat::episodeGrid(double width)
{
    const MediaText::GridLayout g = MediaText::episodeGrid(width);
    EpisodeGridLayout out;
    out.columns = g.columns;
    out.gap = g.gap;
    out.aspect = g.aspect;
    out.textSize = g.textSize;
    out.iconSize = g.iconSize;
    out.cardHeight = g.cardHeight;
    return out;
}

QString MediaFormat::percentText(double percent) { return MediaText::percentText(percent); }

QString MediaFormat::resumeQuestion(int seconds)
{
    return QStringLiteral("Chcete pokračovat od času ") + MediaText::resumeTime(seconds) + QLatin1Char('?');
}
