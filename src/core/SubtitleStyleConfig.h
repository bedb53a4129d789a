/*
 * Holds the subtitle appearance as a plain value with ready defaults; the gadget properties and
 * the metatype let it travel in a QVariant and be read or written by property name without being a
 * QObject.
 */
#pragma once

#include <QMetaType>
#include <QtGlobal>

// The style the application draws subtitles with.
struct SubtitleStyleConfig
{
    Q_GADGET
    Q_PROPERTY(double fontSize MEMBER fontSize)
    Q_PROPERTY(quint32 color MEMBER color)
    Q_PROPERTY(quint32 backgroundColor MEMBER backgroundColor)
    Q_PROPERTY(int fontWeight MEMBER fontWeight)
    Q_PROPERTY(int textAlign MEMBER textAlign)
    Q_PROPERTY(double padding MEMBER padding)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(double wordSpacing MEMBER wordSpacing)
    Q_PROPERTY(double height MEMBER height)
public:
    enum Align { Left = 0, Center = 1, Right = 2 };
    Q_ENUM(Align)

    double fontSize = 22.0;
    quint32 color = 0xFFFFFFFF;
    quint32 backgroundColor = 0xAA000000;
    int fontWeight = 400;       // 400, 700 or 900
    int textAlign = Center;     // Align
    double padding = 24.0;      // all four sides
    double letterSpacing = 0.0;
    double wordSpacing = 0.0;
    double height = 1.4;        // line height as a multiple of the font size

    static constexpr int kWeights[3] = {400, 700, 900};

    // Compares member by member with doubles taken exactly, so a height of 1.4 and one of 1.4001
    // are different styles.
    bool operator==(const SubtitleStyleConfig &) const = default;
};
Q_DECLARE_METATYPE(SubtitleStyleConfig)
