// The display registers that the display control instructions write, and the
// instruction set itself.
#pragma once

#include <cstdint>

constexpr int CLUT_ENTRIES = 256;
constexpr int REGION_ENTRIES = 8;

// Bits of ICM and TCR.
constexpr uint32_t ICM_TWO_REGION_LISTS = 1u << 19;
constexpr uint32_t ICM_CLUT77_UPPER_HALF = 1u << 22; // plane A's coding 4 uses entries 128-255
constexpr uint32_t TCR_OVERLAY = 1u << 23;           // the front plane covers the other instead of mixing

// Arrays indexed by channel hold [0] = A, [1] = B. Everything persists from
// field to field until an instruction changes it.
struct DisplayRegisters {
    uint32_t clut[CLUT_ENTRIES] = {}; // 0xRRGGBB, low two bits of each component 0
    uint32_t icm = 0;                 // codings: bits 0-3 plane A, 8-11 plane B
    uint32_t tcr = 0;                 // transparency codes: bits 0-3 plane A, 8-11 plane B
    uint32_t plane_order = 0;         // bit 0: plane B in front
    // CLUT load bank: A selects bank 0-3; B only banks 2 and 3 (entries
    // 128-255), held here as 0 or 1 above bank 2 so that B stays in its half
    // from reset on.
    uint32_t clut_bank[2] = {};
    uint32_t transparent_colour[2] = {}; // colour key
    uint32_t mask_colour[2] = {};        // bits left out of the key comparison
    uint32_t dyuv_start[2] = {};         // Y bits 16-23, U 8-15, V 0-7
    uint32_t region[REGION_ENTRIES] = {};
    uint32_t backdrop = 0;   // index into colour_table16
    uint32_t weight[2] = {}; // 0-63, at the start of each line
    uint32_t vsr[2] = {};    // display start address of the plane, advanced by what each line reads
    uint32_t display_parameters[2] = {}; // bits 0-1 file type, bits 2-3 mosaic factor
    // Crossfade detection: the first display start an LCT loaded in this
    // field (0: none yet), and whether the latest LCT load went below it.
    uint32_t lct_vsr_ref[2] = {};
    uint8_t vsr_went_back[2] = {};

    bool operator==(const DisplayRegisters&) const = default;
};
extern DisplayRegisters display_regs;

// The CLUT bank a load by this channel uses (0-3).
inline uint32_t clut_load_bank(int channel)
{
    return channel == 0 ? display_regs.clut_bank[0] : 2 + display_regs.clut_bank[1];
}

// Executes one display control instruction for channel 0 (A) or 1 (B).
// Returns true when the table or row goes on with its next instruction.
bool execute_dci(int channel, uint32_t instruction);
