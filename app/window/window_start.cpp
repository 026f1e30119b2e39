#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/options.h"
#include "app/settings.h"
#include "app/window/disc_dialog.h"
#include "app/window/geometry.h"
#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/overlay.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "app/window/session.h"
#include "app/window/window.h"
#include "app/window/window_state.h"
#include "machine/host_file.h"

WindowState window_state;

namespace {

constexpr int AUDIO_FRAMES_PER_SECOND = 37800;
constexpr int DIALOG_POLL_MS = 16;
constexpr int PLACE_MAX = 4096; // characters of the message box's text
constexpr const char* TITLE = "Vantrel  (F1: controls)";
constexpr const char* NOT_A_DISC = "That file is not a readable CD-i disc image.";

// Why SDL's sound could not start, or empty.
char audio_init_error[256] = "";

void find_data_folder(char* folder, size_t capacity)
{
    char* pref = SDL_GetPrefPath("Vantrel", "Vantrel");
    if (pref) {
        std::snprintf(folder, capacity, "%s", pref);
        SDL_free(pref);
    }
}

// Fullscreen by the player's last choice, or forced by the start.
bool decide_fullscreen(const RunOptions& options, bool* forced)
{
    const char* steam_deck = SDL_getenv("SteamDeck");
    bool chosen = std::strcmp(settings_get("fullscreen", "0"), "1") == 0;
    *forced = !chosen && (options.start_fullscreen || (steam_deck && steam_deck[0] == '1'));
    return chosen || *forced;
}

// The machine's problems go over the picture too.
void show_problem(const char* line)
{
    message_error("%s", line);
}

void show_binding_problem(const char* line)
{
    message_problem("%s", line);
}

} // namespace

bool window_create(const RunOptions& options)
{
    WindowState& w = window_state;
    WindowGeometry geometry = geometry_at_start(options.border_crop);
    // Hidden until it is in its place, so that it does not jump there.
    if (!SDL_CreateWindowAndRenderer(TITLE, geometry.width, geometry.height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_HIDDEN,
                                     &w.window, &w.renderer))
        return false;
    SDL_SetWindowMinimumSize(w.window, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    if (geometry.has_position)
        SDL_SetWindowPosition(w.window, geometry.x, geometry.y);
    if (geometry_start_maximised())
        SDL_MaximizeWindow(w.window);
    SDL_ShowWindow(w.window);
    SDL_SetRenderVSync(w.renderer, 1);
    w.field_texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                        MACHINE_FIELD_WIDTH, MACHINE_FIELD_LINES);
    if (!w.field_texture)
        return false;
    SDL_SetTextureScaleMode(w.field_texture, SDL_SCALEMODE_NEAREST);
    // The field is opaque: drawing it replaces what is below.
    SDL_SetTextureBlendMode(w.field_texture, SDL_BLENDMODE_NONE);
    return true;
}

namespace {

int unreadable_disc(const char* path)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantrel", NOT_A_DISC, window_state.window);
    std::fprintf(stderr, "cannot read CD-i disc image %s\n", path);
    window_close();
    return 1;
}

// Keeps the window alive while the dialog is open. False when the user quit.
bool wait_for_dialog()
{
    while (disc_dialog_state() == DISC_DIALOG_PENDING) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_EVENT_QUIT)
                return false;
        SDL_SetRenderDrawColor(window_state.renderer, 0, 0, 0, 255);
        SDL_RenderClear(window_state.renderer);
        SDL_RenderPresent(window_state.renderer);
        SDL_Delay(DIALOG_POLL_MS);
    }
    return true;
}

// Asks the user for the disc. Returns -1 with the disc open, else the exit code.
int choose_disc_in_dialog()
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Vantrel",
                             "Please choose your Vantrel CD-i disc image (.chd, or .cue/.bin).\n"
                             "It is remembered for next time.",
                             window_state.window);
    disc_dialog_show();
    if (!wait_for_dialog()) {
        window_close();
        return 0;
    }
    DiscDialogState state = disc_dialog_state();
    disc_dialog_forget();
    if (state == DISC_DIALOG_FAILED) {
        // Without a dialog the user has no way to choose: say so rather than end quietly.
        std::fprintf(stderr, "no file dialog: %s (give the disc image on the command line)\n",
                     disc_dialog_path());
        window_close();
        return 1;
    }
    if (state == DISC_DIALOG_CANCELLED) {
        window_close();
        return 0;
    }
    if (!machine_disc_open(disc_dialog_path()))
        return unreadable_disc(disc_dialog_path());
    session_remember_disc(disc_dialog_path());
    return -1;
}

// Returns -1 with the disc open, else the exit code.
int choose_disc(RunOptions& options)
{
    if (options.disc_path) {
        if (!machine_disc_open(options.disc_path))
            return unreadable_disc(options.disc_path);
        session_remember_disc(options.disc_path);
        return -1;
    }
    // A remembered disc that is gone leads to the dialog without a message.
    const char* remembered = settings_get("disc", nullptr);
    if (remembered && machine_disc_open(remembered)) {
        char path[DISC_PATH_MAX + 1];
        std::snprintf(path, sizeof path, "%s", remembered);
        session_remember_disc(path);
        return -1;
    }
    return choose_disc_in_dialog();
}

// The device takes sound in periods of 10 ms rather than SDL's 1024 frames
// (23 ms at 44 100 Hz): the stream must hold a whole period before each
// request, so a shorter one cuts the sound waiting by as much. A whole
// number of milliseconds keeps a timer-driven device (SDL's dummy driver)
// on time. SDL_AUDIO_DEVICE_SAMPLE_FRAMES in the environment still decides.
void ask_for_short_device_periods()
{
    SDL_AudioSpec device = {};
    int rate = AUDIO_FRAMES_PER_SECOND;
    if (SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, nullptr))
        rate = std::max(rate, device.freq); // SDL opens the device at the higher rate
    char frames[16];
    std::snprintf(frames, sizeof frames, "%d", rate / 100);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, frames);
}

void open_audio()
{
    if (audio_init_error[0]) {
        message_problem("no audio: %s", audio_init_error);
        return;
    }
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, AUDIO_FRAMES_PER_SECOND};
    ask_for_short_device_periods();
    window_state.audio =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!window_state.audio) {
        message_problem("no audio: %s", SDL_GetError());
        return;
    }
    SDL_SetAudioStreamGetCallback(window_state.audio, window_audio_requested, nullptr);
    play_control_apply_volume();
    SDL_ResumeAudioStreamDevice(window_state.audio);
}

void read_shot_settings()
{
    window_state.shot_path = SDL_getenv("VT_WINDOW_SHOT");
    // Seconds after the loop began, 0 to a day; anything else (negative, not
    // a number) keeps the default rather than reaching a conversion that
    // has no defined result.
    if (const char* delay = SDL_getenv("VT_WINDOW_SHOT_AT")) {
        double seconds = std::atof(delay);
        if (seconds >= 0 && seconds <= 86400)
            window_state.shot_delay_ns = uint64_t(seconds * 1e9);
    }
}

// The first run opens the menu on its Controls page.
void first_run_help()
{
    if (std::strcmp(settings_get("help_shown", "0"), "1") == 0)
        return;
    menu_open(MENU_CONTROLS);
    settings_set("help_shown", "1");
}

// A start-up that fails after the window opened shows why before the window
// closes: started from a menu, the player has no terminal.
void startup_failed()
{
    char text[PLACE_MAX];
    messages_error_text(text, sizeof text);
    if (!text[0])
        std::snprintf(text, sizeof text, "The game cannot start.");
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantrel", text, window_state.window);
    window_close();
}

} // namespace

const HostFrontEnd sdl_front_end = {find_data_folder, window_open, window_run, startup_failed};

int window_open(RunOptions& options)
{
    bool forced = false;
    bool fullscreen = decide_fullscreen(options, &forced);
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // A host without any sound system still plays, silently: its failure is
    // reported when the sound would start.
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO))
        std::snprintf(audio_init_error, sizeof audio_init_error, "%s", SDL_GetError());
    SDL_SetHint(SDL_HINT_APP_NAME, "Vantrel");
    machine_set_problem_hook(show_problem);
    if (!window_create(options)) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        window_close();
        return 1;
    }
    if (!overlay_init(window_state.window, window_state.renderer))
        std::fprintf(stderr, "no menu: Dear ImGui cannot start\n");
    if (fullscreen) {
        if (forced)
            geometry_forced_fullscreen();
        SDL_SetWindowFullscreen(window_state.window, true);
    }
    std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "%s",
                  settings_get("scale", "sharp"));
    window_state.border_crop = options.border_crop;
    window_state.options = &options;
    return choose_disc(options);
}

int window_run(RunOptions& options)
{
    machine_compose_every_field();
    machine_set_fatal_stop_returns();
    bindings_load(show_binding_problem);
    play_control_load_settings();
    play_tools_load_settings();
    open_audio();
    window_fill_gamepad_slots();
    window_set_title();
    read_shot_settings();
    if (const char* recording = machine_recording_path())
        message_note("Recording the session to %s", recording);
    first_run_help();
    return window_loop(options);
}

void window_set_title()
{
    char title[96];
    int pace = machine_planet_pace();
    if (pace < 100)
        std::snprintf(title, sizeof title, "Vantrel  (planet speed %d%%, F4 to change)", pace);
    else
        std::snprintf(title, sizeof title, "%s", TITLE);
    // Saved and loaded states, fast-forward and rewind say so in the title.
    const char* note = play_tools_title_note();
    char full[200];
    std::snprintf(full, sizeof full, note[0] ? "%s  - %s" : "%s", title, note);
    SDL_SetWindowTitle(window_state.window, full);
}

void window_close()
{
    WindowState& w = window_state;
    window_x11_closing(true);
    if (w.audio)
        SDL_DestroyAudioStream(w.audio);
    menu_forget_thumbnails();
    overlay_shutdown();
    if (w.sharp_texture)
        SDL_DestroyTexture(w.sharp_texture);
    if (w.field_texture)
        SDL_DestroyTexture(w.field_texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    if (w.window)
        SDL_DestroyWindow(w.window);
    w.audio = nullptr;
    w.sharp_texture = w.field_texture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
    SDL_Quit();
    window_x11_closing(false);
}
