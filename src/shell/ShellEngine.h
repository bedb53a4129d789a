#pragma once

#include <QUrl>

class QQmlEngine;

namespace lumovka::shell {
// Prepares an engine for the application window: the kit's set-up and the
// route table of every screen.
void prepareEngine(QQmlEngine &engine);
// Fills the navigation's route table (idempotent).
void registerRoutes();
// The root window component: required properties `firstScreen` (a route
// such as "/profiles" or "/welcome", empty until start-up knows it) and
// `startupError`.
QUrl mainUrl();
} // namespace lumovka::shell
