/*
 * Stands in for the libmpv functions the program calls and passes each call on to the real
 * library, opened at run time. The first call that needs the library opens it under a once-flag,
 * so threads racing for it share one attempt and one result. Each forwarder then looks up its
 * symbol by name and calls through the pointer. Creating an engine, asking for the version and
 * turning an error code into text have an answer even without the library; the other forwarders
 * abort the process.
 */
#include "MpvLibrary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <mpv/client.h>
#include <mpv/render.h>

namespace {
void *g_library = nullptr;
// Atomic because isLoaded() reads it without passing through the once-flag.
std::atomic_bool g_loaded{false};
const char *g_error = "";
std::once_flag g_once;

void open()
{
    // The library's soname first (what the build linked against), then the
    // development link name.
    for (const char *name : {"libmpv.so.2", "libmpv.so.1", "libmpv.so"}) {
        // RTLD_NOW makes a library with unresolved functions fail here, where the next name can
        // still be tried, and not in the middle of playback. RTLD_LOCAL keeps its symbols out of
        // the global lookup, so they are reached through g_library.
        g_library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (g_library)
            break;
        g_error = dlerror();
    }
    g_loaded = g_library != nullptr;
}

void *symbol(const char *name)
{
    // Shares the flag with load(), so a forwarder works even if nobody called load() before it.
    std::call_once(g_once, open);
    void *fn = g_library ? dlsym(g_library, name) : nullptr;
    if (!fn) {
        // Only mpv_create() and the version query are called without an
        // engine; everything else needs one, so this cannot be reached.
        std::fprintf(stderr, "libmpv: %s is missing (%s)\n", name, g_error);
        std::abort();
    }
    return fn;
}

// Nothing checks Fn against the library: it has to match the C declaration of the named function
// exactly.
template <typename Fn> Fn resolve(const char *name)
{
    return reinterpret_cast<Fn>(symbol(name));
}
} // namespace

namespace MpvLibrary {
// A failed attempt is final for the process, since open() returns normally and the flag counts as
// used.
bool load()
{
    std::call_once(g_once, open);
    return g_loaded;
}
bool isLoaded() { return g_loaded; }
const char *loadError() { return g_error; }
} // namespace MpvLibrary

// Each function resolves its counterpart once, then forwards.
#define MPV_FORWARD(ret, name, params, args)                                                                           \
    extern "C" ret name params                                                                                         \
    {                                                                                                                  \
        static const auto fn = resolve<ret(*) params>(#name);                                                          \
        return fn args;                                                                                                \
    }

// Written out because MPV_FORWARD would abort without the library. The check comes before the
// static, so the lookup is not reached when loading failed.
extern "C" mpv_handle *mpv_create(void)
{
    if (!MpvLibrary::load())
        return nullptr;
    static const auto fn = resolve<mpv_handle *(*)()>("mpv_create");
    return fn();
}

extern "C" unsigned long mpv_client_api_version(void)
{
    return MpvLibrary::load() ? resolve<unsigned long (*)()>("mpv_client_api_version")() : 0;
}

// Error messages are composed with this function, also when the engine could not be made for lack
// of the library.
extern "C" const char *mpv_error_string(int error)
{
    if (!MpvLibrary::load())
        return "libmpv is missing";
    static const auto fn = resolve<const char *(*)(int)>("mpv_error_string");
    return fn(error);
}

// The first entry defines mpv_initialize(), which looks up "mpv_initialize" on its first call and
// reuses the pointer afterwards; initialising the static is thread-safe.
MPV_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx))
MPV_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
MPV_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char *name, const char *data), (ctx, name, data))
MPV_FORWARD(int, mpv_request_log_messages, (mpv_handle * ctx, const char *level), (ctx, level))
MPV_FORWARD(int, mpv_observe_property, (mpv_handle * ctx, uint64_t id, const char *name, mpv_format format),
            (ctx, id, name, format))
MPV_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
MPV_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void *), void *d), (ctx, cb, d))
MPV_FORWARD(int, mpv_command_node_async, (mpv_handle * ctx, uint64_t id, mpv_node *args), (ctx, id, args))
MPV_FORWARD(int, mpv_set_property_async,
            (mpv_handle * ctx, uint64_t id, const char *name, mpv_format format, void *data),
            (ctx, id, name, format, data))
MPV_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char *name, mpv_format format, void *data),
            (ctx, name, format, data))
MPV_FORWARD(void, mpv_free_node_contents, (mpv_node * node), (node))
MPV_FORWARD(int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params),
            (res, mpv, params))
MPV_FORWARD(void, mpv_render_context_set_update_callback,
            (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx), (ctx, callback, callback_ctx))
MPV_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
MPV_FORWARD(int, mpv_render_context_get_info, (mpv_render_context * ctx, mpv_render_param param), (ctx, param))
MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param *params), (ctx, params))
MPV_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))
