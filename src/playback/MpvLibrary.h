#pragma once

// libmpv and the ~200 libraries it links (codecs, audio and video outputs)
// cost a start-up tens of milliseconds and tens of MiB before the first
// window appears. The engine's functions are therefore resolved from the
// library when the first engine is made, not when the process starts: the
// mpv_* functions this program calls are defined in MpvLibrary.cpp and
// forward to the library, which is opened on the first call.
namespace MpvLibrary {
// Opens the library now (once per process; any thread). False when it is
// missing, and mpv_create() then returns null.
bool load();
bool isLoaded();
// What load() reported when it failed.
const char *loadError();
} // namespace MpvLibrary
