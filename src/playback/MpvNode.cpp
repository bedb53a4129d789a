/*
 * Translates between libmpv's tagged node trees and QVariant in both directions. Reading walks a
 * tree recursively and copies everything into Qt types, so the source may be freed afterwards.
 * Writing builds a tree out of malloc'ed blocks that the Builder owns and frees again in its
 * destructor, so the Builder has to outlive the use of its node. Allocation and release mirror
 * each other: a format added to one needs its counterpart in the other.
 */
#include "MpvNode.h"

#include <QVariantList>
#include <QVariantMap>
#include <cstdlib>
#include <cstring>

namespace MpvNode {

// A null node and formats not listed here give an invalid variant, which callers read as "no
// value".
QVariant toVariant(const mpv_node *node)
{
    if (!node)
        return {};
    switch (node->format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node->u.string);
    case MPV_FORMAT_FLAG:
        return bool(node->u.flag);
    case MPV_FORMAT_INT64:
        return qlonglong(node->u.int64);
    case MPV_FORMAT_DOUBLE:
        return node->u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        const mpv_node_list *l = node->u.list;
        for (int i = 0; l && i < l->num; ++i)
            list.append(toVariant(&l->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        const mpv_node_list *l = node->u.list;
        // Keys and values are parallel arrays. The map sorts by key, and a repeated key keeps its
        // last value.
        for (int i = 0; l && i < l->num; ++i)
            map.insert(QString::fromUtf8(l->keys[i]), toVariant(&l->values[i]));
        return map;
    }
    default:
        return {};
    }
}

Builder::Builder(const QVariant &value)
{
    fill(&m_node, value);
}

Builder::~Builder()
{
    release(&m_node);
}

// Uses malloc because release() hands the string to free(). The extra byte copies the terminating
// NUL that QByteArray keeps after its data.
static char *dupString(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    char *out = static_cast<char *>(std::malloc(size_t(utf8.size()) + 1));
    std::memcpy(out, utf8.constData(), size_t(utf8.size()) + 1);
    return out;
}

// Overwrites dst without releasing it, so dst must not own anything yet.
void Builder::fill(mpv_node *dst, const QVariant &value)
{
    *dst = mpv_node{};
    switch (value.typeId()) {
    case QMetaType::Bool:
        dst->format = MPV_FORMAT_FLAG;
        dst->u.flag = value.toBool() ? 1 : 0;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        dst->format = MPV_FORMAT_INT64;
        dst->u.int64 = value.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        dst->format = MPV_FORMAT_DOUBLE;
        dst->u.double_ = value.toDouble();
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        auto *l = static_cast<mpv_node_list *>(std::calloc(1, sizeof(mpv_node_list)));
        l->num = int(list.size());
        // At least one element is allocated, since calloc() may return null for a count of zero;
        // num still says 0 for an empty list.
        l->values = static_cast<mpv_node *>(std::calloc(size_t(qMax(1, l->num)), sizeof(mpv_node)));
        for (int i = 0; i < l->num; ++i)
            fill(&l->values[i], list.at(i));
        dst->format = MPV_FORMAT_NODE_ARRAY;
        dst->u.list = l;
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        auto *l = static_cast<mpv_node_list *>(std::calloc(1, sizeof(mpv_node_list)));
        l->num = int(map.size());
        l->values = static_cast<mpv_node *>(std::calloc(size_t(qMax(1, l->num)), sizeof(mpv_node)));
        l->keys = static_cast<char **>(std::calloc(size_t(qMax(1, l->num)), sizeof(char *)));
        int i = 0;
        // i advances together with the iterator, so keys[i] and values[i] belong to the same
        // entry.
        for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
            l->keys[i] = dupString(it.key());
            fill(&l->values[i], it.value());
        }
        dst->format = MPV_FORMAT_NODE_MAP;
        dst->u.list = l;
        return;
    }
    default:
        // Strings take this branch as well, along with types that have no node format of their own
        // but convert to text.
        if (!value.isValid()) {
            dst->format = MPV_FORMAT_NONE;
            return;
        }
        dst->format = MPV_FORMAT_STRING;
        dst->u.string = dupString(value.toString());
        return;
    }
}

// Only for trees made by fill(); nodes filled in by libmpv go to mpv_free_node_contents().
// Children are released before the arrays that hold them.
void Builder::release(mpv_node *node)
{
    switch (node->format) {
    case MPV_FORMAT_STRING:
        std::free(node->u.string);
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP: {
        mpv_node_list *l = node->u.list;
        for (int i = 0; i < l->num; ++i) {
            release(&l->values[i]);
            // Null for a list, where calloc() left it zeroed; only maps have keys.
            if (l->keys)
                std::free(l->keys[i]);
        }
        std::free(l->values);
        std::free(l->keys);
        std::free(l);
        break;
    }
    default:
        break;
    }
    *node = mpv_node{};
}

} // namespace MpvNode
