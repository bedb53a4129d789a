#pragma once

#include <QVariant>
#include <mpv/client.h>

// Conversions between libmpv's node trees and Qt variants.
namespace MpvNode {
QVariant toVariant(const mpv_node *node);

// Owns an mpv_node tree built from a QVariant (strings, bools, numbers,
// lists and maps); pass node() to mpv_set_property / mpv_command_node.
class Builder
{
public:
    explicit Builder(const QVariant &value);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;
    mpv_node *node() { return &m_node; }

private:
    static void fill(mpv_node *dst, const QVariant &value);
    static void release(mpv_node *node);
    mpv_node m_node{};
};
}
