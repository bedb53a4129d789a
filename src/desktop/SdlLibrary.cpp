// SDL2 and the ~20 libraries it links (sound servers, Wayland, codecs for
// its audio) cost every start-up their mapping and relocation, while game
// controllers are only looked for once the first screen is shown. The SDL
// functions GamepadInput calls are therefore defined here and forward to
// the library, which is opened on the first call. Without it, starting the
// controller support fails with a message and the app runs without it.

#include <SDL.h>

#include <dlfcn.h>
#include <mutex>

namespace {
void *g_sdl = nullptr;
const char *g_openError = "";
std::once_flag g_opened;

void *sdlSymbol(const char *name)
{
    std::call_once(g_opened, [] {
        for (const char *file : {"libSDL2-2.0.so.0", "libSDL2.so"}) {
            if ((g_sdl = dlopen(file, RTLD_NOW | RTLD_LOCAL)))
                return;
            g_openError = dlerror();
        }
    });
    return g_sdl ? dlsym(g_sdl, name) : nullptr;
}

template <typename Fn> Fn sdl(const char *name)
{
    return reinterpret_cast<Fn>(sdlSymbol(name));
}
} // namespace

// Calls made only after SDL_InitSubSystem() succeeded, i.e. with the
// library open.
#define SDL_FORWARD(ret, name, params, args)                                                                           \
    extern "C" ret name params                                                                                         \
    {                                                                                                                  \
        static const auto fn = sdl<ret(*) params>(#name);                                                              \
        return fn args;                                                                                                \
    }

extern "C" int SDL_InitSubSystem(Uint32 flags)
{
    static const auto fn = sdl<int (*)(Uint32)>("SDL_InitSubSystem");
    return fn ? fn(flags) : -1;
}

extern "C" const char *SDL_GetError(void)
{
    static const auto fn = sdl<const char *(*)()>("SDL_GetError");
    return fn ? fn() : g_openError;
}

extern "C" SDL_bool SDL_SetHint(const char *name, const char *value)
{
    static const auto fn = sdl<SDL_bool (*)(const char *, const char *)>("SDL_SetHint");
    return fn ? fn(name, value) : SDL_FALSE;
}

SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_FORWARD(int, SDL_GameControllerEventState, (int state), (state))
SDL_FORWARD(SDL_GameController *, SDL_GameControllerOpen, (int index), (index))
SDL_FORWARD(void, SDL_GameControllerClose, (SDL_GameController * c), (c))
SDL_FORWARD(const char *, SDL_GameControllerName, (SDL_GameController * c), (c))
SDL_FORWARD(SDL_Joystick *, SDL_GameControllerGetJoystick, (SDL_GameController * c), (c))
SDL_FORWARD(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * j), (j))
SDL_FORWARD(Uint8, SDL_GameControllerGetButton, (SDL_GameController * c, SDL_GameControllerButton b), (c, b))
SDL_FORWARD(Sint16, SDL_GameControllerGetAxis, (SDL_GameController * c, SDL_GameControllerAxis a), (c, a))
