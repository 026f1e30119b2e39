// The CD-i pointer device: one position in a 768 × 560 space and its buttons,
// moved by host input (mouse, keyboard, gamepads, the input script) and read
// by the game through the status calls of /ptr.
#pragma once

#include <cstdint>

constexpr int POINTER_WIDTH = 768;   // pointer units
constexpr int POINTER_HEIGHT = 560;  // pointer units
constexpr double POINTER_REACH = 64; // pointer units: the most that lead or a held stick adds

constexpr int POINTER_BUTTON_1 = 1;
constexpr int POINTER_BUTTON_2 = 2;
constexpr int POINTER_BUTTON_3 = 4; // never reported to the game

// The one pointer of the emulated player. The game sees the position plus the
// stick offset plus the motion lead, limited to the space.
struct PointerState {
    double x = 384;         // 0..767
    double y = 280;         // 0..559
    int buttons = 0;        // POINTER_BUTTON_* bits
    double lead_x = 0;      // motion lead, -64..64: quick mouse moves register further
    double lead_y = 0;      //
    double stick_x = 0;     // stick offset: the held direction (-1..1) times 64
    double stick_y = 0;     //
    uint64_t last_read = 0; // cycle count at the game's last pointer read
};
extern PointerState pointer_state;

// Back to the start: centred, no buttons, no lead, no stick.
void pointer_reset();

// Host-side operations. Distances are in pointer units.
void pointer_move(double dx, double dy);           // the position, limited; no lead
void pointer_move_with_lead(double dx, double dy); // as pointer_move, and lead += 4 × the move
void pointer_set_stick(double sx, double sy);      // offset = 64 × (sx, sy), as given
void pointer_time_step(double seconds);            // the lead fades out within 0.15 s
// Stores the buttons; a new press can also end a cutscene that the game sits
// out without reading the pointer.
void pointer_set_buttons(int buttons);

// The position the game reads, limited to the space and truncated.
int pointer_reported_x();
int pointer_reported_y();

// The pointer device's status calls (code 0x59 on any stub device; the game
// uses /ptr). The sub-code is the low word of D2; results go to the caller's
// registers. Each call charges the caller `device_tuning.ucm_base` cycles.
int pointer_get_status(uint32_t sub_code); // 0 or an OS-9 error code
int pointer_set_status(uint32_t sub_code);
