#pragma once

// Connects the shared services to each other, once per process: the Trakt
// client takes the watch history's outbound queue and the profiles' tokens,
// and a profile switch moves, in this order, the settings, the watch
// history, the live TV guide and the Trakt tokens to the new profile before
// ProfileService announces it. The application, the command-line tool and
// the tests call it before using the services; `instance()` only constructs.
namespace AppWiring {
void wire();
}
