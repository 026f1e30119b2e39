// cdi_paint: paints the pictures of our guest discs procedurally, as binary
// PPM files that cdi_picture then converts. Nothing here comes from outside
// the project.
//
// Usage: cdi_paint NAME OUT.ppm
//   palette     256 x 1: the test discs' colour table. Entries 0-111 are 16
//               saturated hues (entry % 16) at 7 brightness steps (entry / 16,
//               brightest first), 112-127 a grey ramp from black to white;
//               entries 128-255 the same in pastel.
//   strip       384 x 26: the hues from left to right, bright at the top and
//               dark at the bottom, a grey ramp in the first 32 pixels
//   strip-wide  768 x 26: the same at high resolution
//   rings       384 x 32: coloured rings and a bar on black, the test discs'
//               foreground (black is the colour key)
//   rings-wide  768 x 32: the same at high resolution, each pixel doubled
//   landscape   384 x 280: the demo disc's background, a mountain lake at
//               dusk under a starry sky
// Exit code 0 on success, 1 when the file cannot be written, 2 for a bad
// command line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Canvas {
    int width;
    int height;
    std::vector<uint32_t> pixels; // 0xRRGGBB
};

struct Colour {
    double red;
    double green;
    double blue;
};

uint32_t pack(Colour colour)
{
    auto byte = [](double value) { return uint32_t(std::clamp(int(std::lround(value * 255)), 0, 255)); };
    return byte(colour.red) << 16 | byte(colour.green) << 8 | byte(colour.blue);
}

Colour mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

// Hue in turns (0-1), saturation and value 0-1.
Colour from_hsv(double hue, double saturation, double value)
{
    double sector = std::fmod(hue, 1.0) * 6;
    int index = int(sector);
    double fraction = sector - index;
    double p = value * (1 - saturation);
    double q = value * (1 - saturation * fraction);
    double t = value * (1 - saturation * (1 - fraction));
    switch (index) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

Canvas paint_palette()
{
    Canvas canvas{256, 1, {}};
    for (int entry = 0; entry < 256; ++entry) {
        double saturation = entry < 128 ? 1.0 : 0.45;
        int step = (entry & 127) / 16;
        if (step == 7) {
            double level = (entry % 16) / 15.0;
            canvas.pixels.push_back(pack({level, level, level}));
        } else {
            canvas.pixels.push_back(pack(from_hsv((entry % 16) / 16.0, saturation, 1.0 - step * 0.12)));
        }
    }
    return canvas;
}

Canvas paint_strip(int width)
{
    Canvas canvas{width, 26, {}};
    int grey_width = width / 12;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x < grey_width) {
                double level = 1.0 - double(y) / (canvas.height - 1);
                canvas.pixels.push_back(pack({level, level, level}));
            } else {
                double hue = double(x - grey_width) / (width - grey_width);
                canvas.pixels.push_back(pack(from_hsv(hue, 1.0, 1.0 - 0.8 * y / (canvas.height - 1))));
            }
        }
    }
    return canvas;
}

Canvas paint_rings()
{
    Canvas canvas{384, 32, {}};
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            Colour colour = {0, 0, 0};
            // A ring every 48 pixels, each of its own hue.
            int ring = x / 48;
            double dx = (x % 48) - 23.5;
            double dy = y - 15.5;
            double radius = std::sqrt(dx * dx + dy * dy);
            if (radius > 8 && radius < 14)
                colour = from_hsv(ring / 8.0, 0.9, 1.0);
            if (y >= 28 && y < 31) // a white bar along the bottom
                colour = {1, 1, 1};
            canvas.pixels.push_back(pack(colour));
        }
    }
    return canvas;
}

// Each pixel twice, for high-resolution codings.
Canvas widen(const Canvas& narrow)
{
    Canvas wide{narrow.width * 2, narrow.height, {}};
    for (uint32_t pixel : narrow.pixels) {
        wide.pixels.push_back(pixel);
        wide.pixels.push_back(pixel);
    }
    return wide;
}

// ---------------------------------------------------------------------------
// The landscape

double hash_noise(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise in 0-1 over a grid of `cell` pixels.
double smooth_noise(double x, double y, double cell)
{
    double gx = x / cell;
    double gy = y / cell;
    int ix = int(std::floor(gx));
    int iy = int(std::floor(gy));
    double fx = gx - ix;
    double fy = gy - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double top = hash_noise(ix, iy) + (hash_noise(ix + 1, iy) - hash_noise(ix, iy)) * fx;
    double bottom = hash_noise(ix, iy + 1) + (hash_noise(ix + 1, iy + 1) - hash_noise(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

double ridge(double x, double base, double height, double cell, int seed)
{
    double value = 0;
    double amplitude = 1;
    double total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        value += amplitude * smooth_noise(x + seed * 1000, seed * 37.0, cell);
        total += amplitude;
        amplitude *= 0.5;
        cell *= 0.5;
    }
    return base - height * value / total;
}

constexpr int HORIZON = 196; // line of the lake's far shore

Colour sky(int x, int y)
{
    const Colour zenith = {0.03, 0.04, 0.22};
    const Colour middle = {0.42, 0.18, 0.55};
    const Colour glow = {1.00, 0.62, 0.28};
    double t = double(y) / HORIZON;
    Colour colour = t < 0.55 ? mix(zenith, middle, t / 0.55) : mix(middle, glow, (t - 0.55) / 0.4);
    // The setting sun, low on the right, with a soft halo.
    double dx = x - 272.0;
    double dy = y - 122.0;
    double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 16)
        colour = mix({1.0, 0.97, 0.80}, {1.0, 0.85, 0.55}, distance / 16);
    else
        colour = mix(colour, {1.0, 0.78, 0.45}, 0.7 * std::exp(-(distance - 16) / 30));
    // Stars in the dark upper sky.
    if (y < 100 && hash_noise(x, y) > 0.993)
        colour = mix(colour, {1, 1, 0.9}, 1.0 - y / 120.0);
    return colour;
}

// The scene above the water line: sky, two mountain ranges, the near shore.
Colour scene(int x, int y)
{
    double far_ridge = ridge(x, 185, 90, 110, 1);
    double near_ridge = ridge(x, 200, 50, 60, 2);
    if (y >= near_ridge)
        return mix({0.08, 0.05, 0.14}, {0.03, 0.03, 0.07}, (y - near_ridge) / 30);
    if (y >= far_ridge) {
        Colour rock = mix({0.45, 0.25, 0.50}, {0.22, 0.12, 0.32}, (y - far_ridge) / 50);
        return mix(rock, sky(x, y), 0.2); // haze
    }
    return sky(x, y);
}

Canvas paint_landscape()
{
    Canvas canvas{384, 280, {}};
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            Colour colour;
            if (y < HORIZON) {
                colour = scene(x, y);
            } else {
                // The lake mirrors the scene, darker and rippled.
                int mirrored = 2 * HORIZON - 1 - y;
                double ripple = std::sin(y * 0.9 + smooth_noise(x, y, 12) * 6) * (y - HORIZON) * 0.05;
                int source_x = std::clamp(int(x + ripple), 0, canvas.width - 1);
                colour = mirrored >= 0 ? scene(source_x, mirrored) : Colour{0, 0, 0};
                colour =
                    mix(colour, {0.02, 0.03, 0.10}, 0.35 + 0.4 * (y - HORIZON) / (canvas.height - HORIZON));
            }
            canvas.pixels.push_back(pack(colour));
        }
    }
    return canvas;
}

bool write_ppm(const char* path, const Canvas& canvas)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << "P6\n" << canvas.width << " " << canvas.height << "\n255\n";
    for (uint32_t pixel : canvas.pixels) {
        char rgb[3] = {char(pixel >> 16), char(pixel >> 8), char(pixel)};
        stream.write(rgb, 3);
    }
    return bool(stream);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: cdi_paint palette|strip|strip-wide|rings|rings-wide|landscape OUT.ppm\n");
        return 2;
    }
    std::string name = argv[1];
    Canvas canvas;
    if (name == "palette")
        canvas = paint_palette();
    else if (name == "strip")
        canvas = paint_strip(384);
    else if (name == "strip-wide")
        canvas = paint_strip(768);
    else if (name == "rings")
        canvas = paint_rings();
    else if (name == "rings-wide")
        canvas = widen(paint_rings());
    else if (name == "landscape")
        canvas = paint_landscape();
    else {
        std::fprintf(stderr, "cdi_paint: unknown picture %s\n", argv[1]);
        return 2;
    }
    if (!write_ppm(argv[2], canvas)) {
        std::fprintf(stderr, "cdi_paint: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
