#pragma once

#include <QString>

namespace lumovka::ui {

// How the window draws the interface.
//  - OpenGL: the scene graph on the graphics driver (a GPU, or whatever the
//    driver falls back to).
//  - Software: Qt Quick's own raster renderer, redrawing only what changed.
//    Chosen when the computer has no graphics device: the driver would then
//    rasterise in software anyway, compiling every shader and redrawing the
//    whole window for each frame, and holding a shader compiler (60 MiB) in
//    memory.
enum class InterfaceRenderer { OpenGL, Software };

struct RendererEnvironment
{
    QString quickBackend; // QT_QUICK_BACKEND as the user set it
    bool forcedSoftwareGl = false; // LIBGL_ALWAYS_SOFTWARE
    bool graphicsDevice = true; // a DRM device node exists
};

// What this process's environment says (reads /dev/dri on Linux).
RendererEnvironment currentRendererEnvironment();

// The choice for an environment. A user's QT_QUICK_BACKEND wins ("software"
// draws in software, any other value through OpenGL).
InterfaceRenderer chooseInterfaceRenderer(const RendererEnvironment &env);

// Sets the chosen renderer up: call before the application object is made
// (the OpenGL context sharing and the render thread are decided then).
// Returns the choice; later calls return the first one.
InterfaceRenderer setUpInterfaceRenderer();

} // namespace lumovka::ui
