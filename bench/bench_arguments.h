// The numbers the benchmarks take on their command lines.
#pragma once

#include <cfloat>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void bench_usage(const char* usage)
{
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
}

// `text` as a number from `least` to `most`; anything else (a word, an option,
// a number out of range) prints `usage` and ends the program with status 2.
inline double bench_number(const char* text, double least, double most, const char* usage)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= least && value <= most))
        bench_usage(usage);
    return value;
}

// The one optional argument of a benchmark that runs for a while: a positive
// number of seconds, or `fallback` without it.
inline double bench_seconds(int argc, char** argv, double fallback, const char* usage)
{
    if (argc > 2)
        bench_usage(usage);
    return argc > 1 ? bench_number(argv[1], 1e-3, DBL_MAX, usage) : fallback;
}
