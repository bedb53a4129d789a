/*
 * Turns a catalogue entry into a stable file name and, when that name is requested, into an image
 * of the wanted size. filePath() has to run first: it records what to draw under the name, and
 * render() finds nothing for a name that was not recorded. render() then checks the size, draws an
 * SVG, a transparent logo or a gradient picture, and keeps the encoded bytes for the next request.
 * The record and the cache are shared statics without a lock, so all calls must come from one
 * thread.
 */
#include "TmdbArtwork.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>
#include <QRegularExpression>

namespace TmdbArtwork {

namespace {

struct Spec
{
    Kind kind;
    QString title;
    QString subtitle;
};

QHash<QString, Spec> &registry()
{
    static QHash<QString, Spec> files;
    return files;
}

// bytes has to equal the summed body sizes of entries, so the two are always changed together.
struct Cache
{
    QHash<QString, Rendered> entries;
    qint64 bytes = 0;
};

Cache &cache()
{
    static Cache c;
    return c;
}

constexpr qint64 kCacheLimit = 96ll * 1024 * 1024;

QSize naturalSize(Kind kind)
{
    switch (kind) {
    case Kind::Poster: return {1000, 1500};
    case Kind::Profile: return {600, 900};
    case Kind::Backdrop: return {1920, 1080};
    case Kind::Still: return {1280, 720};
    case Kind::Logo: return {800, 200};
    }
    return {500, 500};
}

// The side not given follows from the natural proportions: "w500" for a poster gives 500 x 750,
// "h632" for a profile 421 x 632 (rounded down). At most four digits match, so toInt() cannot
// overflow; values outside 45 to 3840 give no size.
std::optional<QSize> requestedSize(const QString &size, Kind kind)
{
    const QSize natural = naturalSize(kind);
    if (size == QLatin1String("original"))
        return natural;
    static const QRegularExpression pattern(QStringLiteral("^([wh])(\\d{2,4})$"));
    const QRegularExpressionMatch m = pattern.match(size);
    if (!m.hasMatch())
        return std::nullopt;
    const int value = m.captured(2).toInt();
    if (value < 45 || value > 3840)
        return std::nullopt;
    if (m.captured(1) == QLatin1String("w"))
        return QSize(value, qMax(1, value * natural.height() / natural.width()));
    return QSize(qMax(1, value * natural.width() / natural.height()), value);
}

QColor baseColour(const QString &title)
{
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Md5);
    // Two digest bytes make a number up to 65535, reduced to a hue: bytes 1 and 144 give 400 and
    // so hue 40. Pictures with the same title share their colour, whatever their kind.
    const int hue = (static_cast<quint8>(digest[0]) * 256 + static_cast<quint8>(digest[1])) % 360;
    return QColor::fromHsv(hue, 150, 170);
}

// Qt needs a QGuiApplication for fonts. Under a plain QCoreApplication pictures come out without
// text and drawn logos fully transparent.
bool canDrawText()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Soft light spots placed by the title, so that every backdrop differs.
void drawScenery(QPainter &painter, const QString &seed, QSize size)
{
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    painter.setPen(Qt::NoPen);
    // The 20 bytes of a SHA-1 digest give five spots, four bytes each: x, y, radius and hue.
    // Positions and radii scale with the picture, so each requested size shows the same scene. The
    // radius runs from 0.08 to 0.33 of the height.
    for (int i = 0; i + 3 < digest.size(); i += 4) {
        const double x = static_cast<quint8>(digest[i]) / 255.0 * size.width();
        const double y = static_cast<quint8>(digest[i + 1]) / 255.0 * size.height();
        const double r = (0.08 + static_cast<quint8>(digest[i + 2]) / 255.0 * 0.25) * size.height();
        QRadialGradient glow(QPointF(x, y), r);
        QColor colour = QColor::fromHsv(static_cast<quint8>(digest[i + 3]) * 360 / 256, 120, 255, 90);
        glow.setColorAt(0.0, colour);
        colour.setAlpha(0);
        glow.setColorAt(1.0, colour);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(x, y), r, r);
    }
}

QImage drawPicture(const Spec &spec, QSize size)
{
    // A new QImage has undefined pixels; the gradient fill below covers them all and has to come
    // before any other drawing.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = baseColour(spec.title);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, base.lighter(130));
    gradient.setColorAt(1.0, base.darker(300));
    painter.fillRect(image.rect(), gradient);
    if (spec.kind == Kind::Backdrop || spec.kind == Kind::Still)
        drawScenery(painter, spec.title + spec.subtitle, size);
    if (spec.kind == Kind::Backdrop) {
        // Backdrops sit behind the title and logo of a detail page: keep the
        // text small and out of the way.
        if (canDrawText()) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(qMax(6, size.height() / 24));
            painter.setFont(font);
            painter.setPen(QColor(255, 255, 255, 150));
            const int margin = size.height() / 30;
            painter.drawText(image.rect().adjusted(margin, margin, -margin, -margin), Qt::AlignRight | Qt::AlignBottom,
                             spec.title + QStringLiteral(" · ") + spec.subtitle);
        }
    } else if (canDrawText()) {
        // Text and margins scale with the shorter side: a 500 x 750 poster gets a title of 55
        // pixels, a subtitle of 31 and a margin of 41.
        const int unit = qMin(size.width(), size.height());
        QFont titleFont(QStringLiteral("DejaVu Sans"));
        titleFont.setBold(true);
        titleFont.setPixelSize(qMax(8, unit / 9));
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        const QRect box = image.rect().adjusted(unit / 12, unit / 12, -unit / 12, -unit / 12);
        QRect titleRect;
        // titleRect receives the area the wrapped title really took, so a title of several lines
        // pushes the subtitle down.
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, spec.title, &titleRect);
        // The year sits under the title, away from the bottom edge where
        // the app lays its own texts over posters.
        if (!spec.subtitle.isEmpty()) {
            QFont small = titleFont;
            small.setBold(false);
            small.setPixelSize(qMax(6, unit / 16));
            painter.setFont(small);
            painter.setPen(QColor(255, 255, 255, 200));
            const QRect below(box.left(), titleRect.bottom() + unit / 24, box.width(), box.bottom() - titleRect.bottom());
            painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, spec.subtitle);
        }
    }
    painter.end();
    return image;
}

QImage drawLogo(const Spec &spec, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (canDrawText()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // The smaller of two limits wins. At 500 x 125, the height allows 75 pixels and a title of
        // 10 characters allows 70, so 70 is used; 20 characters bring it down to 35. The inner
        // qMax() avoids a division by zero for an empty title.
        font.setPixelSize(qMax(8, qMin(size.height() * 6 / 10, size.width() * 14 / 10 / qMax(1, int(spec.title.size())))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, spec.title);
    }
    return image;
}

QByteArray svgLogo(const QString &title)
{
    const int fontSize = qMin(120, 1400 / qMax(1, int(title.size())));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"200\" viewBox=\"0 0 800 200\">"
                          "<text x=\"400\" y=\"100\" dominant-baseline=\"middle\" text-anchor=\"middle\" "
                          "font-family=\"DejaVu Sans, sans-serif\" font-weight=\"bold\" font-size=\"%1\" "
                          "fill=\"#ffffff\" stroke=\"#000000\" stroke-opacity=\"0.35\" stroke-width=\"2\">%2</text>"
                          "</svg>\n")
        .arg(fontSize)
        .arg(title.toHtmlEscaped())
        .toUtf8();
}

} // namespace

// The name comes from kind and key alone, so a changed title keeps its address. The number of the
// Kind value is hashed too: reordering that enum renames the files.
QString filePath(Kind kind, const QString &key, const QString &title, const QString &subtitle, const QString &extension)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray digest =
        QCryptographicHash::hash((QString::number(int(kind)) + QLatin1Char(':') + key).toUtf8(),
                                 QCryptographicHash::Sha1);
    QString name;
    // From the 21st character on, the digest bytes are used again, but with another factor: a
    // first byte of 200 gives 200 % 62 = 14, "e", and later 200 * 21 % 62 = 46, "K".
    for (int i = 0; i < 27; ++i)
        name += QLatin1Char(alphabet[static_cast<quint8>(digest[i % digest.size()]) * (i + 1) % 62]);
    const QString path = QLatin1Char('/') + name + QLatin1Char('.') + extension;
    registry().insert(path.mid(1), Spec{kind, title, subtitle});
    return path;
}

std::optional<Rendered> render(const QString &size, const QString &file)
{
    const auto spec = registry().constFind(file);
    if (spec == registry().constEnd())
        return std::nullopt;
    const QString cacheKey = size + QLatin1Char('/') + file;
    Cache &c = cache();
    if (const auto hit = c.entries.constFind(cacheKey); hit != c.entries.constEnd())
        return *hit;

    Rendered rendered;
    if (file.endsWith(QLatin1String(".svg"))) {
        if (size != QLatin1String("original") && !requestedSize(size, spec->kind))
            return std::nullopt;
        rendered = {svgLogo(spec->title), "image/svg+xml"};
    } else {
        const std::optional<QSize> pixels = requestedSize(size, spec->kind);
        if (!pixels)
            return std::nullopt;
        if (spec->kind == Kind::Logo)
            rendered = {encode(drawLogo(*spec, *pixels), "PNG"), "image/png"};
        else
            rendered = {encode(drawPicture(*spec, *pixels), "JPG"), "image/jpeg"};
    }
    // The cache is emptied as a whole when the new image would not fit; there is no order of age.
    // The key was just looked up and missed, so the insert replaces nothing and the byte count
    // stays exact.
    if (c.bytes + rendered.body.size() > kCacheLimit) {
        c.entries.clear();
        c.bytes = 0;
    }
    c.entries.insert(cacheKey, rendered);
    c.bytes += rendered.body.size();
    return rendered;
}

} // namespace TmdbArtwork
