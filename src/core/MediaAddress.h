#pragma once

#include <QString>
#include <QUrl>

// Which addresses may be opened when they come from outside: a remote
// playlist, a guide, a provider page or an API reply. Those may only name
// network resources; local files (and the player's own pseudo-protocols such
// as "av://", "lavfi://" or "file://") are accepted only from sources the user
// configured as local.
namespace MediaAddress {

// http, https and the streaming schemes IPTV uses (udp, rtp, rtsp, rtsps,
// rtmp, rtmps), with a host. Case-insensitive scheme.
bool isNetworkAddress(const QUrl &url);
bool isNetworkAddress(const QString &text);

// http or https with a host: what the HTTP client may fetch for a remote
// source (guides, pages, API replies).
bool isWebAddress(const QUrl &url);
bool isWebAddress(const QString &text);

} // namespace MediaAddress
