#include "video/compose.h"

#include <cstdlib>
#include <cstring>

#include "machine/memory.h"
#include "video/display_regs.h"
#include "video/display_tables.h"

ComposeBuffers compose_buffers;

namespace {

constexpr int PLANE_A = 0;
constexpr int PLANE_B = 1;
constexpr int DYUV_PAIRS = FIELD_WIDTH / 4; // byte pairs per line: two pixels, four positions each
constexpr uint32_t OPAQUE = 0xFF000000;
constexpr uint32_t OFF_PLANE_COLOUR = 0x101010; // black at video levels
constexpr uint32_t PLANE_ONLY_TRANSPARENT = 0xFFFF00FF;
constexpr uint32_t COLOUR_BITS = 0xFCFCFC;

// Codings of ICM (4 bits per plane).
constexpr uint32_t CODING_OFF = 0;
constexpr uint32_t CODING_CLUT8_OR_RGB555 = 1; // CLUT8 on plane A, RGB555 on plane B
constexpr uint32_t CODING_CLUT7 = 3;
constexpr uint32_t CODING_CLUT77 = 4;
constexpr uint32_t CODING_DYUV = 5;
constexpr uint32_t CODING_CLUT4 = 11;

// File types (display parameters bits 0-1).
constexpr uint32_t FILE_RUN_LENGTH = 2;
constexpr uint32_t FILE_MOSAIC = 3;
constexpr uint8_t RUN_FLAG = 0x80; // run-length: a count byte follows

constexpr uint8_t DYUV_DELTA[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};

enum class PlaneKind { OFF, CLUT, RGB555, DYUV };

// How a plane's bytes become colours on this line. CLUT codings all take
// index = ((value >> shift) & index_mask) | index_base for the first pixel of
// a byte and (value & index_mask) | index_base for the second; only CLUT4
// has a shift, so only CLUT4 gives two different pixels per byte.
struct PlaneSetup {
    PlaneKind kind = PlaneKind::OFF;
    int shift = 0;
    uint32_t index_mask = 0;
    uint32_t index_base = 0;
    uint32_t file_type = 0;
    int mosaic_width = 0; // positions per byte of a mosaic line
};

uint32_t plane_coding(int plane)
{
    return (display_regs.icm >> (8 * plane)) & 15;
}

PlaneSetup clut_setup(int plane, uint32_t coding, bool run_length)
{
    PlaneSetup setup;
    setup.kind = PlaneKind::CLUT;
    bool b = plane == PLANE_B;
    switch (coding) {
    case CODING_CLUT8_OR_RGB555: // plane A only
        setup.index_mask = 0xFF;
        break;
    case CODING_CLUT7:
        setup.index_mask = b ? 0xFF : 0x7F;
        setup.index_base = b ? 0x80 : 0;
        break;
    case CODING_CLUT77: // plane B shows entry 0
        setup.index_mask = b ? 0 : 0x7F;
        setup.index_base = !b && (display_regs.icm & ICM_CLUT77_UPPER_HALF) ? 0x80 : 0;
        break;
    case CODING_CLUT4:
        setup.shift = 4;
        setup.index_mask = run_length ? 7 : 15;
        setup.index_base = b ? 0x80 : 0;
        break;
    default: // codings without a meaning show entry 0 for every byte
        break;
    }
    return setup;
}

PlaneSetup plane_setup(int plane)
{
    uint32_t coding = plane_coding(plane);
    if (coding == CODING_OFF || display_regs.vsr[plane] == 0)
        return PlaneSetup{};
    uint32_t parameters = display_regs.display_parameters[plane];
    PlaneSetup setup;
    if (coding == CODING_DYUV)
        setup.kind = PlaneKind::DYUV;
    else if (coding == CODING_CLUT8_OR_RGB555 && plane == PLANE_B)
        setup.kind = PlaneKind::RGB555;
    else
        setup = clut_setup(plane, coding, (parameters & 3) == FILE_RUN_LENGTH);
    setup.file_type = parameters & 3;
    setup.mosaic_width = 4 << ((parameters >> 2) & 3);
    return setup;
}

// The bytes a plane may read for one line, starting at `address`. Where the
// line would run past the end of RAM it continues at address 0, as every
// emulated access does.
const uint8_t* plane_bytes(int plane, uint32_t address)
{
    address &= MEM_ADDRESS_MASK;
    if (address + PLANE_LINE_BYTES_MAX <= MEM_SIZE)
        return mem_ram + address;
    uint8_t* copy = compose_buffers.wrapped[plane];
    for (uint32_t i = 0; i < PLANE_LINE_BYTES_MAX; ++i)
        copy[i] = mem_ram[(address + i) & MEM_ADDRESS_MASK];
    return copy;
}

// Line buffers hold one element per position (UNIT 1) or, when both
// positions of every pair are equal, one per pair (UNIT 2), which halves the
// work of a line.
//
// Fills positions [x, end) (both even): c0 on even positions, c1 on odd ones.
template <int UNIT> inline void fill(uint32_t* colour, int x, int end, uint32_t c0, uint32_t c1)
{
    if constexpr (UNIT == 2) {
        for (int e = x / 2; e < end / 2; ++e)
            colour[e] = c0;
    } else {
        for (; x < end; x += 2) {
            colour[x] = c0;
            colour[x + 1] = c1;
        }
    }
}

// A run of a run-length line: w positions from one byte, or from a byte and
// its count (0: the rest of the line). Returns the end of the run.
inline int run_end(const uint8_t* bytes, uint32_t& i, int x, uint8_t flag_byte)
{
    if (!(flag_byte & RUN_FLAG))
        return x + 2;
    uint32_t count = bytes[i++];
    int end = count == 0 ? FIELD_WIDTH : x + 2 * int(count);
    return end < FIELD_WIDTH ? end : FIELD_WIDTH;
}

// Decodes a CLUT plane; returns the bytes read. Without PIXELS only counts.
template <bool PIXELS, int UNIT>
uint32_t decode_clut(const PlaneSetup& setup, const uint8_t* bytes, uint32_t* colour)
{
    const uint32_t* clut = display_regs.clut;
    const uint32_t mask = setup.index_mask, base = setup.index_base;
    const int shift = UNIT == 2 ? 0 : setup.shift; // UNIT 2 never shows CLUT4
    auto first = [&](uint32_t value) { return clut[((value >> shift) & mask) | base]; };
    auto second = [&](uint32_t value) { return clut[(value & mask) | base]; };
    if (setup.file_type == FILE_RUN_LENGTH) {
        uint32_t i = 0;
        for (int x = 0; x < FIELD_WIDTH;) {
            uint8_t value = bytes[i++];
            int end = run_end(bytes, i, x, value);
            if (PIXELS)
                fill<UNIT>(colour, x, end, first(value), second(value));
            x = end;
        }
        return i;
    }
    int width = setup.file_type == FILE_MOSAIC ? setup.mosaic_width : 2;
    uint32_t count = uint32_t(FIELD_WIDTH / width);
    if (!PIXELS)
        return count;
    if (width == 2 && UNIT == 2) {
        for (uint32_t i = 0; i < count; ++i)
            colour[i] = second(bytes[i]);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            fill<UNIT>(colour, int(i) * width, int(i + 1) * width, first(bytes[i]), second(bytes[i]));
    }
    return count;
}

// Plane B RGB555: the high byte of each pixel comes from plane A's address,
// the low byte from plane B's; run-length counts are in plane B's bytes.
template <bool PIXELS, int UNIT> void decode_rgb555(const PlaneSetup& setup, uint32_t* colour, uint8_t* bits)
{
    uint32_t& high_address = display_regs.vsr[PLANE_A];
    uint32_t& low_address = display_regs.vsr[PLANE_B];
    const uint8_t* high = plane_bytes(PLANE_A, high_address);
    const uint8_t* low = plane_bytes(PLANE_B, low_address);
    uint32_t h_read = 0, l_read = 0;
    int width = setup.file_type == FILE_MOSAIC ? setup.mosaic_width : 2;
    for (int x = 0; x < FIELD_WIDTH;) {
        uint8_t l = low[l_read++];
        uint8_t h = high[h_read++];
        int end = setup.file_type == FILE_RUN_LENGTH ? run_end(low, l_read, x, l) : x + width;
        if (PIXELS) {
            uint32_t red = ((h >> 2) & 0x1F) << 3;
            uint32_t green = (((h & 3) << 3) + ((l >> 5) & 7)) << 3;
            uint32_t blue = (l & 0x1F) << 3;
            uint32_t c = red << 16 | green << 8 | blue;
            fill<UNIT>(colour, x, end, c, c);
            std::memset(bits + x / UNIT, h >> 7, size_t((end - x) / UNIT));
        }
        x = end;
    }
    high_address = (high_address + h_read) & MEM_ADDRESS_MASK;
    low_address = (low_address + l_read) & MEM_ADDRESS_MASK;
}

// DYUV: each byte pair holds two luminance deltas and one delta each of U
// and V; the second pixel of a pair takes the mean chroma of its pair and
// the next.
inline int16_t even_component(int16_t value)
{
    return int16_t((value < 0 ? 0 : value > 255 ? 255 : value) & ~1);
}

template <int UNIT> void decode_dyuv(int plane, const uint8_t* bytes, uint32_t* colour)
{
    ComposeBuffers& buffers = compose_buffers;
    int16_t* luma = buffers.dyuv_y;
    int16_t* blue_difference = buffers.dyuv_u;
    int16_t* red_difference = buffers.dyuv_v;
    // The deltas add up along the line (modulo 256), so this pass is serial.
    uint32_t start = display_regs.dyuv_start[plane];
    uint8_t y = uint8_t(start >> 16);
    uint8_t u = uint8_t((start >> 8) + DYUV_DELTA[bytes[0] >> 4]);
    uint8_t v = uint8_t(start + DYUV_DELTA[bytes[1] >> 4]);
    for (int i = 0; i < DYUV_PAIRS; ++i) {
        uint8_t b0 = bytes[2 * i], b1 = bytes[2 * i + 1];
        // The last pair keeps its own chroma for its second pixel.
        bool last = i + 1 == DYUV_PAIRS;
        uint8_t next_u = last ? u : uint8_t(u + DYUV_DELTA[bytes[2 * i + 2] >> 4]);
        uint8_t next_v = last ? v : uint8_t(v + DYUV_DELTA[bytes[2 * i + 3] >> 4]);
        y = uint8_t(y + DYUV_DELTA[b0 & 15]);
        luma[2 * i] = y;
        y = uint8_t(y + DYUV_DELTA[b1 & 15]);
        luma[2 * i + 1] = y;
        blue_difference[2 * i] = int16_t(u - 128);
        red_difference[2 * i] = int16_t(v - 128);
        blue_difference[2 * i + 1] = int16_t(((u + next_u) >> 1) - 128);
        red_difference[2 * i + 1] = int16_t(((v + next_v) >> 1) - 128);
        u = next_u;
        v = next_v;
    }
    // The conversion to RGB is independent per pixel, in 16-bit arithmetic
    // so that the compiler can convert eight pixels at once:
    // (351v) >> 8 = (4v × 22464) >> 16 and (444u) >> 8 = (8u × 14208) >> 16.
    uint32_t* pixels = UNIT == 2 ? colour : buffers.dyuv_rgb;
    for (int p = 0; p < 2 * DYUV_PAIRS; ++p) {
        int16_t yp = luma[p], up = blue_difference[p], vp = red_difference[p];
        int16_t red_term = int16_t((int32_t(int16_t(4 * vp)) * 22464) >> 16);
        int16_t blue_term = int16_t((int32_t(int16_t(8 * up)) * 14208) >> 16);
        int16_t green_term = int16_t((-86 * up - 179 * vp) >> 8);
        uint32_t red = uint32_t(even_component(int16_t(yp + red_term)));
        uint32_t green = uint32_t(even_component(int16_t(yp + green_term)));
        uint32_t blue = uint32_t(even_component(int16_t(yp + blue_term)));
        pixels[p] = red << 16 | green << 8 | blue;
    }
    if (UNIT == 1)
        for (int p = 0; p < 2 * DYUV_PAIRS; ++p)
            colour[2 * p] = colour[2 * p + 1] = pixels[p];
}

// Decodes plane A or B into its colour buffer (with PIXELS) and advances its
// display start past the bytes read.
template <bool PIXELS, int UNIT> void decode_plane(int plane, const PlaneSetup& setup)
{
    uint32_t* colour = compose_buffers.colour[plane];
    uint32_t& address = display_regs.vsr[plane];
    switch (setup.kind) {
    case PlaneKind::OFF:
        if (PIXELS)
            fill<UNIT>(colour, 0, FIELD_WIDTH, OFF_PLANE_COLOUR, OFF_PLANE_COLOUR);
        return;
    case PlaneKind::RGB555:
        decode_rgb555<PIXELS, UNIT>(setup, colour, compose_buffers.rgb_bit);
        return;
    case PlaneKind::DYUV:
        if (PIXELS)
            decode_dyuv<UNIT>(plane, plane_bytes(plane, address), colour);
        address = (address + 2 * DYUV_PAIRS) & MEM_ADDRESS_MASK;
        return;
    case PlaneKind::CLUT:
        address = (address + decode_clut<PIXELS, UNIT>(setup, plane_bytes(plane, address), colour)) &
                  MEM_ADDRESS_MASK;
        return;
    }
}

// The region scan: which weights and region flags hold where on this line.
// Each list's entries apply in order at their positions; an entry that is
// never reached (passed already, or 768 and beyond) or one with operation 0
// ends its list.
struct RegionEvent {
    int x;
    uint32_t entry;
    int flag; // the region flag this entry sets
};

int collect_list(int first, int count, int list_flag, RegionEvent* events)
{
    int found = 0;
    int previous = -1;
    for (int i = first; i < first + count; ++i) {
        uint32_t entry = display_regs.region[i];
        int x = int(entry & 0x3FF);
        if (x <= previous || x >= FIELD_WIDTH || ((entry >> 20) & 15) == 0)
            break;
        events[found++] = {x, entry, list_flag >= 0 ? list_flag : int((entry >> 16) & 1)};
        previous = x;
    }
    return found;
}

// Operations 1-3, 5, 7, 10 and 11 change nothing; their entry is used up
// all the same.
void apply_region_entry(const RegionEvent& event, RegionSpan& state)
{
    uint32_t operation = (event.entry >> 20) & 15;
    uint8_t weight = uint8_t((event.entry >> 10) & 63);
    uint8_t flag = uint8_t(operation & 1);
    switch (operation) {
    case 4:
        state.weight[PLANE_A] = weight;
        break;
    case 6:
        state.weight[PLANE_B] = weight;
        break;
    case 8:
    case 9:
        state.flag[event.flag] = flag;
        break;
    case 12:
    case 13:
        state.flag[event.flag] = flag;
        state.weight[PLANE_A] = weight;
        break;
    case 14:
    case 15:
        state.flag[event.flag] = flag;
        state.weight[PLANE_B] = weight;
        break;
    default:
        break;
    }
}

void scan_regions()
{
    ComposeBuffers& buffers = compose_buffers;
    RegionEvent lists[2][REGION_ENTRIES];
    int counts[2] = {0, 0};
    if (display_regs.icm & ICM_TWO_REGION_LISTS) {
        counts[0] = collect_list(0, 4, 0, lists[0]);
        counts[1] = collect_list(4, 4, 1, lists[1]);
    } else {
        counts[0] = collect_list(0, REGION_ENTRIES, -1, lists[0]);
    }
    RegionSpan state{0, 0, {uint8_t(display_regs.weight[0]), uint8_t(display_regs.weight[1])}, {0, 0}};
    buffers.span_count = 0;
    buffers.spans_at_even_positions = true;
    int next[2] = {0, 0};
    for (;;) {
        // The next entry by position; the first list first at the same position.
        int list = -1;
        for (int l = 0; l < 2; ++l)
            if (next[l] < counts[l] && (list < 0 || lists[l][next[l]].x < lists[list][next[list]].x))
                list = l;
        int x = list < 0 ? FIELD_WIDTH : lists[list][next[list]].x;
        if (x > state.begin) {
            state.end = x;
            buffers.spans[buffers.span_count++] = state;
            state.begin = x;
            buffers.spans_at_even_positions = buffers.spans_at_even_positions && (x & 1) == 0;
        }
        if (list < 0)
            return;
        apply_region_entry(lists[list][next[list]++], state);
    }
}

struct TransparencyCode {
    uint32_t code;
    bool sense;
    bool uses_key, uses_bit, uses_flag;
    int flag;
};

TransparencyCode transparency_code(int plane, PlaneKind kind)
{
    TransparencyCode t{};
    t.code = (display_regs.tcr >> (8 * plane)) & 15;
    t.sense = !(t.code & 8);
    uint32_t test = t.code & 7;
    t.uses_key = kind == PlaneKind::CLUT && (test == 1 || test == 5 || test == 6);
    t.uses_bit = kind == PlaneKind::RGB555 && test == 2;
    t.uses_flag = test >= 3 && test <= 6;
    t.flag = (test == 3 || test == 5) ? 0 : 1;
    return t;
}

// The crossfade fix: a DYUV plane whose display start went back within the
// field while the other plane is DYUV too shows the panel noise of the
// game's warp crossfade; such a line of that plane is hidden.
bool crossfade_hidden(int plane, const PlaneSetup& setup)
{
    return video_options.fix_crossfade && setup.kind == PlaneKind::DYUV &&
           display_regs.vsr_went_back[plane] && plane_coding(1 - plane) == CODING_DYUV;
}

template <int UNIT> void key_transparency(int plane, int begin, int end, bool sense)
{
    const uint32_t keep = ~display_regs.mask_colour[plane] & COLOUR_BITS;
    const uint32_t key = display_regs.transparent_colour[plane] & keep;
    const uint32_t* colour = compose_buffers.colour[plane];
    uint8_t* transparent = compose_buffers.transparent[plane];
    for (int e = begin / UNIT; e < end / UNIT; ++e)
        transparent[e] = ((colour[e] & keep) == key) == sense;
}

template <int UNIT> void plane_transparency(int plane, const PlaneSetup& setup)
{
    constexpr int ELEMENTS = FIELD_WIDTH / UNIT;
    uint8_t* transparent = compose_buffers.transparent[plane];
    TransparencyCode t = transparency_code(plane, setup.kind);
    bool all = render_state.channel[plane].ended || crossfade_hidden(plane, setup) || t.code == 0;
    if (all || setup.kind == PlaneKind::OFF) {
        std::memset(transparent, all || (t.code & 7) == 0, ELEMENTS);
        return;
    }
    if (!t.uses_key && !t.uses_bit && !t.uses_flag) {
        std::memset(transparent, 0, ELEMENTS);
        return;
    }
    for (int s = 0; s < compose_buffers.span_count; ++s) {
        const RegionSpan& span = compose_buffers.spans[s];
        int begin = span.begin / UNIT, end = span.end / UNIT;
        if (t.uses_flag && (span.flag[t.flag] != 0) == t.sense)
            std::memset(transparent + begin, 1, size_t(end - begin));
        else if (t.uses_key)
            key_transparency<UNIT>(plane, span.begin, span.end, t.sense);
        else if (t.uses_bit)
            for (int e = begin; e < end; ++e)
                transparent[e] = (compose_buffers.rgb_bit[e] != 0) == t.sense;
        else
            std::memset(transparent + begin, 0, size_t(end - begin));
    }
}

template <int UNIT> inline void put(uint32_t* out, int e, uint32_t pixel)
{
    if constexpr (UNIT == 2) {
        uint64_t both = uint64_t(pixel) << 32 | pixel;
        std::memcpy(out + 2 * e, &both, sizeof both);
    } else {
        out[e] = pixel;
    }
}

// Which planes contribute where, as a weight per element: 0 for a plane that
// is transparent there, or behind the front plane when overlaying.
template <int UNIT> void contributing_weights()
{
    ComposeBuffers& buffers = compose_buffers;
    const bool overlay = display_regs.tcr & TCR_OVERLAY;
    const bool b_in_front = display_regs.plane_order & 1;
    // With both planes opaque, A shows unless B overlays it, and the other way round.
    const uint8_t a_with_b = !overlay || !b_in_front;
    const uint8_t b_with_a = !overlay || b_in_front;
    const uint8_t* transparent_a = buffers.transparent[PLANE_A];
    const uint8_t* transparent_b = buffers.transparent[PLANE_B];
    uint8_t* weight_a = buffers.contribution[PLANE_A];
    uint8_t* weight_b = buffers.contribution[PLANE_B];
    for (int s = 0; s < buffers.span_count; ++s) {
        const RegionSpan& span = buffers.spans[s];
        size_t begin = size_t(span.begin / UNIT), length = size_t((span.end - span.begin) / UNIT);
        std::memset(weight_a + begin, span.weight[PLANE_A], length);
        std::memset(weight_b + begin, span.weight[PLANE_B], length);
    }
    for (int e = 0; e < FIELD_WIDTH / UNIT; ++e) {
        uint8_t clear_a = transparent_a[e], clear_b = transparent_b[e];
        uint8_t show_a = uint8_t((clear_a ^ 1) & (clear_b | a_with_b));
        uint8_t show_b = uint8_t((clear_b ^ 1) & (clear_a | b_with_a));
        weight_a[e] = uint8_t(weight_a[e] & -show_a);
        weight_b[e] = uint8_t(weight_b[e] & -show_b);
    }
}

inline int16_t clamp_component(int16_t value)
{
    return value < 0 ? int16_t(0) : value > 255 ? int16_t(255) : value;
}

// One component: each plane's share at video levels (black 16),
// ((k - 16) × weight) >> 6, summed from 16 and clamped, then converted to full
// range, (s × 298 - 4640) >> 8, computed as s + ((s × 42 - 4640) >> 8). Every
// intermediate value fits 16 bits, so the compiler can work on eight elements
// at once.
inline int16_t mix_component(int16_t a, int16_t b, int16_t weight_a, int16_t weight_b)
{
    int16_t share_a = int16_t(int16_t((a - 16) * weight_a) >> 6);
    int16_t share_b = int16_t(int16_t((b - 16) * weight_b) >> 6);
    int16_t s = clamp_component(int16_t(16 + share_a + share_b));
    return clamp_component(int16_t(s + (int16_t(s * 42 - 4640) >> 8)));
}

// Mixes or overlays the planes over the backdrop. A plane that does not show
// at an element contributes with weight 0; the loop has no branches, so the
// compiler can work on several elements at once.
template <int UNIT> void mix_line(uint32_t* out)
{
    ComposeBuffers& buffers = compose_buffers;
    contributing_weights<UNIT>();
    const uint32_t backdrop = OPAQUE | colour_table16[display_regs.backdrop & 15];
    const uint32_t* colour_a = buffers.colour[PLANE_A];
    const uint32_t* colour_b = buffers.colour[PLANE_B];
    const uint8_t* transparent_a = buffers.transparent[PLANE_A];
    const uint8_t* transparent_b = buffers.transparent[PLANE_B];
    const uint8_t* weight_a = buffers.contribution[PLANE_A];
    const uint8_t* weight_b = buffers.contribution[PLANE_B];
    for (int e = 0; e < FIELD_WIDTH / UNIT; ++e) {
        uint32_t a = colour_a[e], b = colour_b[e];
        int16_t wa = weight_a[e], wb = weight_b[e];
        uint32_t red = uint32_t(mix_component(int16_t(a >> 16), int16_t(b >> 16), wa, wb));
        uint32_t green = uint32_t(mix_component(int16_t((a >> 8) & 255), int16_t((b >> 8) & 255), wa, wb));
        uint32_t blue = uint32_t(mix_component(int16_t(a & 255), int16_t(b & 255), wa, wb));
        uint32_t pixel = OPAQUE | red << 16 | green << 8 | blue;
        pixel = transparent_a[e] & transparent_b[e] ? backdrop : pixel;
        out[e * UNIT] = pixel;
        if (UNIT == 2)
            out[e * UNIT + 1] = pixel;
    }
}

template <int UNIT> void plane_only_line(int plane, uint32_t* out)
{
    const uint32_t* colour = compose_buffers.colour[plane];
    const uint8_t* transparent = compose_buffers.transparent[plane];
    for (int e = 0; e < FIELD_WIDTH / UNIT; ++e)
        put<UNIT>(out, e, transparent[e] ? PLANE_ONLY_TRANSPARENT : OPAQUE | colour[e]);
}

void read_plane_only()
{
    if (video_options.plane_only != PLANE_ONLY_UNREAD)
        return;
    const char* value = std::getenv("VT_PLANE_ONLY");
    video_options.plane_only = !value ? PLANE_ONLY_OFF : value[0] == 'a' ? PLANE_ONLY_A : PLANE_ONLY_B;
}

// The cursor is clipped at the picture's edges, never wrapped.
void draw_cursor(int y, uint32_t* out)
{
    const CursorState& cursor = cursor_state;
    int row = y - cursor.y;
    if (!cursor.on || row < 0 || row >= CURSOR_ROWS)
        return;
    const uint32_t colour = OPAQUE | cursor.colour;
    for (int k = 0; k < 16; ++k) {
        if (!(cursor.pattern[row] & (0x8000 >> k)))
            continue;
        int64_t p = 2 * int64_t(cursor.x) + 2 * k;
        if (p >= 0 && p + 1 < FIELD_WIDTH)
            out[p] = out[p + 1] = colour;
    }
}

template <int UNIT> void compose_planes(const PlaneSetup* setups, uint32_t* out)
{
    decode_plane<true, UNIT>(PLANE_A, setups[PLANE_A]);
    decode_plane<true, UNIT>(PLANE_B, setups[PLANE_B]);
    plane_transparency<UNIT>(PLANE_A, setups[PLANE_A]);
    plane_transparency<UNIT>(PLANE_B, setups[PLANE_B]);
    if (video_options.plane_only != PLANE_ONLY_OFF)
        plane_only_line<UNIT>(video_options.plane_only == PLANE_ONLY_A ? PLANE_A : PLANE_B, out);
    else
        mix_line<UNIT>(out);
}

} // namespace

void compose_line(int y, bool pixels)
{
    PlaneSetup setups[2] = {plane_setup(PLANE_A), plane_setup(PLANE_B)};
    if (!pixels) {
        decode_plane<false, 1>(PLANE_A, setups[PLANE_A]);
        decode_plane<false, 1>(PLANE_B, setups[PLANE_B]);
        return;
    }
    read_plane_only();
    scan_regions();
    uint32_t* out = &field_picture[y * FIELD_WIDTH];
    // Both positions of a pair are equal unless a plane shows high-resolution
    // CLUT4 or a region starts at an odd position.
    bool pairs =
        compose_buffers.spans_at_even_positions && setups[PLANE_A].shift == 0 && setups[PLANE_B].shift == 0;
    if (pairs)
        compose_planes<2>(setups, out);
    else
        compose_planes<1>(setups, out);
    draw_cursor(y, out);
}
