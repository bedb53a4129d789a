/*
 * Serves streams as list rows whose badges are parsed from the file names once, when the list is
 * set, so that data() merely looks them up in two parallel lists of equal length and order.
 */
#include "StreamListModel.h"

#include "MediaTagParser.h"
#include "MediaText.h"

namespace {
// The parser marks an unrecognised tag with "?", which the view gets as an empty string.
QString known(const QString &tag) { return tag == QLatin1String("?") ? QString() : tag; }
} // namespace

void StreamListModel::setStreams(QList<StreamInfo> streams)
{
    beginResetModel();
    m_streams = std::move(streams);
    m_rows.clear();
    m_rows.reserve(m_streams.size());
    for (const StreamInfo &s : std::as_const(m_streams)) {
        const MediaTags tags = MediaTagParser::parse(s.name);
        m_rows.append({known(tags.resolution), known(tags.languages), known(tags.quality), known(tags.techTags),
                       MediaText::sizeBadge(s.size)});
    }
    endResetModel();
    Q_EMIT countChanged();
}

QVariant StreamListModel::data(const QModelIndex &index, int role) const
{
    // Both lists have the same length, so this one check covers the reads from m_streams and
    // m_rows below.
    if (!index.isValid() || index.row() >= m_streams.size())
        return {};
    const StreamInfo &s = m_streams.at(index.row());
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case NameRole: return s.name;
    case ResolutionRole: return r.resolution;
    case LanguagesRole: return r.languages;
    case QualityRole: return r.quality;
    case TechTagsRole: return r.techTags;
    case MkvRole: return s.isMkv;
    case SizeRole: return r.size;
    default: return {};
    }
}

QHash<int, QByteArray> StreamListModel::roleNames() const
{
    return {{NameRole, "name"},         {ResolutionRole, "resolution"}, {LanguagesRole, "languages"},
            {QualityRole, "quality"},   {TechTagsRole, "techTags"},     {MkvRole, "isMkv"},
            {SizeRole, "sizeText"}};
}
