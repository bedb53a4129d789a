#pragma once

// The heap's hold on memory the application no longer uses. glibc keeps
// freed memory in its arenas (one per busy thread, up to eight per core)
// and gives little of it back on its own; after a screen has loaded its
// pictures and models most of the peak is such free memory.
namespace MemoryRelief {
// Fewer arenas: threads share two, which keeps the freed memory in fewer
// places. Called first thing in main(), before any thread starts.
void limitArenas();
// Hands the heap's free pages back to the system once the interface has
// settled: a few seconds after the last call, and again later for what
// loaded in the meantime. The trim runs on a worker thread.
void releaseSoon();
} // namespace MemoryRelief
