#pragma once

class QQmlEngine;

namespace lumovka::ui {
// Prepares an engine for the kit: its import path, the image providers
// (network cache, QR codes, icons) and the QML task type.
void prepareEngine(QQmlEngine &engine);
} // namespace lumovka::ui
