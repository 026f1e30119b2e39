// The program's entry: SDL's application entry calls vantrel_main with the
// SDL front end.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/host_console.h"
#include "app/window/window.h"

namespace {

int program_main(int argc, char** argv)
{
    return vantrel_main(argc, argv, sdl_front_end);
}

} // namespace

int main(int argc, char** argv)
{
    host_console_start();
    // SDL's entry wrapper gets the real arguments on Linux (without them it
    // would hand the program an empty command line); on Windows it reads the
    // command line itself.
    int exit_code =
        SDL_RunApp(host_console_argument_count(argc), host_console_arguments(argv), program_main, nullptr);
    return host_console_finish(exit_code);
}
