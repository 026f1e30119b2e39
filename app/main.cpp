// The program's entry: SDL's application entry calls vantrel_main with the
// SDL front end.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/window/window.h"

namespace {

int program_main(int argc, char** argv)
{
    return vantrel_main(argc, argv, sdl_front_end);
}

} // namespace

int main(int argc, char** argv)
{
    // SDL's entry wrapper gets the real arguments: without them it would hand
    // the program an empty command line on this platform.
    return SDL_RunApp(argc, argv, program_main, nullptr);
}
