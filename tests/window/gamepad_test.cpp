#include "app/window/menu.h"
#include "app/window/overlay.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "window_test_support.h"

namespace {

// Gamepads attached as SDL virtual devices: they come and go with the same
// events as real ones.
class Gamepads : public WindowTest {
  protected:
    void SetUp() override
    {
        open_window(1152, 739);
        ASSERT_TRUE(overlay_init(window_state.window, window_state.renderer));
        handle_events();
    }
    void TearDown() override
    {
        menu_close();
        play_tools = PlayTools{};
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        handle_events();
        overlay_shutdown();
        close_window();
    }

    // Returns after the connection event has been handled, so a pad that found a free slot is
    // already in it.
    SDL_JoystickID attach()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "test pad";
        SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        // SDL returns 0 as the id when attaching fails.
        EXPECT_NE(id, 0u) << SDL_GetError();
        attached.push_back(id);
        handle_events();
        return id;
    }

    void detach(SDL_JoystickID id)
    {
        SDL_DetachVirtualJoystick(id);
        // Forgets the id so that TearDown does not detach the same device a second time.
        std::erase(attached, id);
        handle_events();
    }

    static void handle_events()
    {
        SDL_UpdateJoysticks();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            window_handle_event(event);
    }

    // The slot that holds gamepad `id`, or -1.
    static int slot_of(SDL_JoystickID id)
    {
        // Empty slots hold null and are passed over before the id is asked for.
        for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot)
            if (window_state.gamepads[slot] && SDL_GetGamepadID(window_state.gamepads[slot]) == id)
                return slot;
        return -1;
    }

    // SDL's calls for setting virtual input take the joystick beneath the gamepad. The slot must
    // be filled.
    static SDL_Joystick* device(int slot) { return SDL_GetGamepadJoystick(window_state.gamepads[slot]); }

    // Kept in order of connection, so without a detach the index is also the expected slot.
    std::vector<SDL_JoystickID> attached;
};

TEST_F(Gamepads, ConnectedPadsFillTheSlotsInOrder)
{
    SDL_JoystickID first = attach();
    SDL_JoystickID second = attach();
    EXPECT_EQ(slot_of(first), 0);
    EXPECT_EQ(slot_of(second), 1);
    window_fill_gamepad_slots(); // listing again opens nothing twice
    EXPECT_EQ(window_state.gamepads[2], nullptr);
}

TEST_F(Gamepads, AtMostFourAreUsed)
{
    // One pad more than there are slots; the fifth must be left out without pushing another from
    // its place.
    for (int i = 0; i < 5; ++i)
        attach();
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot)
        EXPECT_EQ(slot_of(attached[slot]), slot);
    EXPECT_EQ(slot_of(attached[4]), -1);
}

// An unplugged pad frees its slot; plugged in again it works again.
TEST_F(Gamepads, UnpluggedPadsGiveTheirSlotUp)
{
    SDL_JoystickID first = attach();
    SDL_JoystickID second = attach();
    detach(first);
    EXPECT_EQ(window_state.gamepads[0], nullptr);
    // The second pad stays in slot 1 instead of moving down, so a player keeps the same slot when
    // another pad goes. The next pad to arrive takes the gap at 0.
    EXPECT_EQ(slot_of(second), 1);
    SDL_JoystickID again = attach();
    EXPECT_EQ(slot_of(again), 0);
}

TEST_F(Gamepads, StickDpadAndButtonsAreRead)
{
    attach();
    attach();
    SDL_SetJoystickVirtualAxis(device(1), SDL_GAMEPAD_AXIS_LEFTX, -32768);
    SDL_SetJoystickVirtualAxis(device(1), SDL_GAMEPAD_AXIS_LEFTY, 12000);
    SDL_SetJoystickVirtualButton(device(1), SDL_GAMEPAD_BUTTON_DPAD_UP, true);
    SDL_SetJoystickVirtualButton(device(1), SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_SetJoystickVirtualButton(device(0), SDL_GAMEPAD_BUTTON_EAST, true);
    SDL_SetJoystickVirtualButton(device(0), SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true);
    handle_events();
    window_read_pads();
    HostInput input = window_read_host_input();
    const GamepadInput& pad0 = input.gamepads[0];
    const GamepadInput& pad1 = input.gamepads[1];
    EXPECT_TRUE(pad0.present);
    EXPECT_TRUE(pad0.east);
    EXPECT_TRUE(pad0.dpad_right);
    EXPECT_FALSE(pad0.south);
    EXPECT_EQ(pad0.left_x, 0);
    EXPECT_TRUE(pad1.present);
    EXPECT_EQ(pad1.left_x, -32768);
    EXPECT_EQ(pad1.left_y, 12000);
    EXPECT_TRUE(pad1.dpad_up);
    EXPECT_TRUE(pad1.south);
    EXPECT_FALSE(input.gamepads[2].present);
}

// One pass of the window loop with the buttons of slot 0 set as given.
void press(SDL_Joystick* pad, std::initializer_list<SDL_GamepadButton> down)
{
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button)
        SDL_SetJoystickVirtualButton(pad, button, false);
    for (SDL_GamepadButton button : down)
        SDL_SetJoystickVirtualButton(pad, button, true);
}

// Start opens the menu and Start again leaves it; A that chose in the menu
// reaches the game only once let go and pressed again. Back+RB saves, once
// per press.
TEST_F(Gamepads, StartOpensTheMenuAndPairsActOnce)
{
    attach();
    auto pass = [&](std::initializer_list<SDL_GamepadButton> down) {
        press(device(0), down);
        handle_events();
        window_read_pads();
        return window_read_host_input().gamepads[0];
    };
    pass({SDL_GAMEPAD_BUTTON_START});
    EXPECT_TRUE(menu_is_open());
    pass({});
    pass({SDL_GAMEPAD_BUTTON_SOUTH});
    EXPECT_TRUE(play_control_frozen()) << "A belongs to the menu: the game reads nothing";
    pass({SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_START});
    EXPECT_FALSE(menu_is_open());
    EXPECT_FALSE(pass({SDL_GAMEPAD_BUTTON_SOUTH}).south) << "held since the menu";
    pass({});
    EXPECT_TRUE(pass({SDL_GAMEPAD_BUTTON_SOUTH}).south);
    pass({SDL_GAMEPAD_BUTTON_BACK});
    pass({SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER});
    EXPECT_EQ(play_tools.save_slot, 1);
    play_tools.save_slot = 0;
    pass({SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER});
    EXPECT_EQ(play_tools.save_slot, 0) << "held, it saves once";
    EXPECT_FALSE(menu_is_open()) << "Start was not pressed";
}

// A gamepad alone goes through the menu: Start opens it with the cursor on
// Resume, the D-pad moves down its entries, A chooses (Options... opens its
// page, B comes back), and A on Quit ends the program.
TEST_F(Gamepads, TheDpadAAndBWalkTheMenu)
{
    attach();
    // One pass with `down` held, then one with nothing, as a player taps.
    auto tap = [&](SDL_GamepadButton button) {
        for (bool held : {true, false}) {
            press(device(0), held ? std::initializer_list<SDL_GamepadButton>{button}
                                  : std::initializer_list<SDL_GamepadButton>{});
            handle_events();
            window_read_pads();
            overlay_draw(SDL_GetTicksNS());
        }
    };
    window_state.running = true;
    tap(SDL_GAMEPAD_BUTTON_START);
    ASSERT_TRUE(menu_is_open());
    overlay_draw(SDL_GetTicksNS());
    // Resume, Save, Load, Reset, Open disc, (Recent: none yet) Options.
    for (int step = 0; step < 5; ++step)
        tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    tap(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(menu_page(), MENU_OPTIONS);
    tap(SDL_GAMEPAD_BUTTON_EAST);
    ASSERT_TRUE(menu_is_open());
    EXPECT_EQ(menu_page(), MENU_MAIN);
    // Back on Resume: Controls and Quit lie two and three below Options.
    for (int step = 0; step < 7; ++step)
        tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(window_state.running);
    tap(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_FALSE(window_state.running);
}

} // namespace
