// The program's entry: SDL's application entry calls vantrel_main.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/startup.h"

int main(int argc, char** argv)
{
    // SDL's entry wrapper gets the real arguments: without them it would hand
    // the program an empty command line on this platform.
    return SDL_RunApp(argc, argv, vantrel_main, nullptr);
}
