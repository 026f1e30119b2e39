// While a window closes under X11, the window manager takes it out of its
// frame: it moves the window inside the frame, hands it back to the root
// window and destroys the frame. SDL answers each move (ConfigureNotify) by
// asking X for the window's parent and then translating through it; when the
// frame vanishes between the two requests, X reports BadWindow and Xlib's
// default handler ends the program with status 1. The moves of a closing
// window no longer matter, so they are dropped before SDL sees them. On
// Windows SDL speaks to the system's own windows, where none of this happens.
#include "app/window/window_state.h"

#ifdef _WIN32

void window_x11_closing(bool) {}

#else

#include <X11/Xlib.h>

namespace {

bool SDLCALL drop_moves(void*, XEvent* event)
{
    return event->type != ConfigureNotify;
}

} // namespace

void window_x11_closing(bool closing)
{
    SDL_SetX11EventHook(closing ? drop_moves : nullptr, nullptr);
}

#endif
