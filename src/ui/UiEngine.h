#pragma once

#include <QUrl>

class QQmlEngine;

namespace lumovka::ui {
// Prepares an engine for the interface module: its import path, the image
// providers (network cache, QR codes, icons) and the QML task type.
void prepareEngine(QQmlEngine &engine);
// The root window component: required properties `firstScreen`
// ("profiles" or "welcome") and `startupError`.
QUrl mainUrl();
} // namespace lumovka::ui
