// The names an NVRAM file or folder may have: the same on every host, so
// that a game's saves behave alike on Linux and Windows and a folder copied
// from one to the other holds the same files. Windows refuses or redirects
// some names (device names, trailing dots and spaces, data streams, names
// that differ from an existing one only in case); they are refused on every
// host.
#pragma once

// Why `rest` (a path below `folder`, components separated by '/') cannot be
// an NVRAM name, or null when it can. Components "." are allowed.
const char* nvr_name_problem(const char* folder, const char* rest);
