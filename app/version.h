// The program's version, fixed by the build: "vantrel RELEASE", followed by
// the git commit the build was made from when it was made from a checkout.
#pragma once

const char* program_version();
