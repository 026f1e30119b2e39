// The program's standard streams on each host. On Linux they are what the
// shell gave. On Windows the player is a windowed program, so that starting
// it from Explorer opens no console; started from a console it writes there,
// and with no console at all (Explorer) what it would have printed on a
// failure, or as the answer to --help or --version, appears in a message box.
#pragma once

// First thing in main: connects the standard streams. They pass bytes
// unchanged on every host ("\n" stays one byte), so what the player prints
// is the same everywhere.
void host_console_start();

// The arguments to hand to SDL's entry: the C runtime's on Linux; none on
// Windows, where SDL reads the system's UTF-16 command line itself and gives
// the program UTF-8 arguments.
int host_console_argument_count(int argc);
char** host_console_arguments(char** argv);

// Last thing in main, with its exit code, which it returns: shows what was
// printed when nobody could read it. An exit through exit() (a fatal stop)
// does the same with exit code 1.
int host_console_finish(int exit_code);
