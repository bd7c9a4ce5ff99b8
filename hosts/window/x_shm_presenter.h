#pragma once
// The surface window on a local X server, presented without a round trip.
// SDL's X11 surface path ends every frame with XShmPutImage and XSync: the
// program waits for the server to copy each frame. Here our scaler draws
// into one of two shared-memory images of our own, XShmPutImage sends it on
// a connection of our own asking for a completion event, and an image is
// drawn into again only after the server said it has copied it. Drawing
// frame N overlaps the server's copy of frame N-1, and nothing waits unless
// the server falls a whole frame behind.
//
// The same pixels as SurfacePresenter (the window's visual must be 24-bit
// colour, 0x00RRGGBB in four bytes); where it is not, where the server
// has no shared memory (a display over the network), or after any X error
// on our connection, the window goes on by SurfacePresenter; MODE13_XSHM=0
// asks for SurfacePresenter from the start.

#include <SDL.h>

#include <memory>

#include "hosts/window/window_presenter.h"

namespace window {

// The presenter for a window of our own drawn by the CPU: by X shared
// memory where it can be used, otherwise by SDL's window surface.
std::unique_ptr<WindowPresenter> make_cpu_presenter(SDL_Window* window);

}  // namespace window
