// Start-up: settings, command line, disc, machine, boot, then the run loop.
#pragma once

int vantrel_main(int argc, char** argv);
