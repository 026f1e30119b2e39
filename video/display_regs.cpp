/*
 * Decodes display control instructions and applies them to display_regs. execute_dci picks the
 * case by the top four bits, hands the register loads on to load_register, and returns whether the
 * caller goes on with its list. Display start loads also look at render_state.in_lct, which the
 * renderer sets around an LCT row, so the same instruction has an extra effect there.
 */
#include "video/display_regs.h"

#include "video/render.h"

DisplayRegisters display_regs;

namespace {

constexpr int CHANNEL_A = 0;
constexpr int CHANNEL_B = 1;
constexpr uint32_t COLOUR_BITS = 0xFCFCFC; // components keep six bits
constexpr uint32_t DISPLAY_PARAMETERS_LOAD = 1u << 27;

// A display start load; inside an LCT it also tracks whether the display
// start went back below the first one the LCT loaded this field.
void load_vsr(int channel, uint32_t address)
{
    DisplayRegisters& regs = display_regs;
    regs.vsr[channel] = address;
    if (!render_state.in_lct)
        return;
    // Zero means no load yet, so the first address becomes the reference. After a first load of
    // 0x2000, a load of 0x1800 sets the flag and a later one of 0x2400 clears it again.
    if (regs.lct_vsr_ref[channel] == 0) {
        regs.lct_vsr_ref[channel] = address;
        regs.vsr_went_back[channel] = 0;
    } else {
        regs.vsr_went_back[channel] = address < regs.lct_vsr_ref[channel];
    }
}

// The register loads 0xC0-0xFF; most take effect for one channel only.
void load_register(int channel, uint32_t top_byte, uint32_t value)
{
    DisplayRegisters& regs = display_regs;
    bool a = channel == CHANNEL_A;
    bool b = channel == CHANNEL_B;
    switch (top_byte) {
    case 0xC0:
        if (a)
            regs.icm = value;
        break;
    case 0xC1:
        if (a)
            regs.tcr = value;
        break;
    case 0xC2:
        if (a)
            regs.plane_order = value & 7;
        break;
    case 0xC3:
        regs.clut_bank[channel] = a ? value & 3 : value & 1;
        break;
    case 0xC4:
    case 0xC6:
        // True when code and channel belong together, 0xC4 with A or 0xC6 with B; the crossed
        // pairs are ignored. The two pairs below work the same way.
        if ((top_byte == 0xC4) == a)
            regs.transparent_colour[channel] = value & COLOUR_BITS;
        break;
    case 0xC7:
    case 0xC9:
        if ((top_byte == 0xC7) == a)
            regs.mask_colour[channel] = value & COLOUR_BITS;
        break;
    case 0xCA:
    case 0xCB:
        if ((top_byte == 0xCA) == a)
            regs.dyuv_start[channel] = value;
        break;
    case 0xD8:
        if (a)
            regs.backdrop = value & 15;
        break;
    case 0xDB:
        if (a)
            regs.weight[CHANNEL_A] = value & 63;
        break;
    case 0xDC:
        if (b)
            regs.weight[CHANNEL_B] = value & 63;
        break;
    default:
        // The low three bits pick the entry, so 0xD3 writes region[3], whichever channel runs it.
        if (top_byte >= 0xD0 && top_byte <= 0xD7)
            regs.region[top_byte & 7] = value;
        break;
    }
}

} // namespace

bool execute_dci(int channel, uint32_t instruction)
{
    uint32_t top_byte = instruction >> 24;
    uint32_t value = instruction & 0xFFFFFF;
    switch (instruction >> 28) {
    case 0x0:
    case 0x3:
        return false;
    case 0x1:
    case 0x2:
        return true;
    case 0x4:
        load_vsr(channel, value);
        return true;
    case 0x5:
        load_vsr(channel, value);
        return false;
    case 0x6:
        ++render_state.interrupt_count;
        return true;
    case 0x7:
        if (instruction & DISPLAY_PARAMETERS_LOAD)
            display_regs.display_parameters[channel] = instruction & 0x1F;
        return true;
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
        // The low six bits of the top byte are the entry within a bank of 64: 0x83 with bank 1
        // writes entry 3 + 64 = 67.
        display_regs.clut[(top_byte - 0x80 + 64 * clut_load_bank(channel)) & 0xFF] = value & COLOUR_BITS;
        return true;
    default:
        load_register(channel, top_byte, value);
        return true;
    }
}
