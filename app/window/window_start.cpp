#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/options.h"
#include "app/settings.h"
#include "app/window/layout.h"
#include "app/window/play_tools.h"
#include "app/window/window.h"
#include "app/window/window_state.h"
#include "machine/host_file.h"

WindowState window_state;

namespace {

constexpr int WINDOW_WIDTH = 1152; // pixels at start
constexpr int WINDOW_MIN_WIDTH = 384;
constexpr int WINDOW_MIN_HEIGHT = 288;
constexpr int AUDIO_FRAMES_PER_SECOND = 37800;
constexpr int DIALOG_POLL_MS = 16;
constexpr int CHOSEN_PATH_MAX = 1023;
constexpr int ABSOLUTE_PATH_MAX = 4095;
constexpr const char* TITLE = "Vantrel  (F1: controls)";
constexpr const char* NOT_A_DISC = "That file is not a readable CD-i disc image.";

// The open-file dialog's answer; its callback may run on another thread. The
// path is written before the state says chosen.
enum DialogState { DIALOG_PENDING, DIALOG_CHOSEN, DIALOG_CANCELLED, DIALOG_FAILED };
struct DialogAnswer {
    char path[CHOSEN_PATH_MAX + 1] = ""; // the chosen file, or SDL's error text
    std::atomic<int> state{DIALOG_PENDING};
};
DialogAnswer dialog_answer;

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

bool decide_fullscreen(const RunOptions& options)
{
    const char* steam_deck = SDL_getenv("SteamDeck");
    if (steam_deck && steam_deck[0] == '1')
        return true;
    return std::strcmp(settings_get("fullscreen", "0"), "1") == 0 || options.start_fullscreen;
}

} // namespace

bool window_create(const RunOptions& options)
{
    WindowState& w = window_state;
    if (!SDL_CreateWindowAndRenderer(TITLE, WINDOW_WIDTH, window_start_height(options.border_crop),
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY, &w.window,
                                     &w.renderer))
        return false;
    SDL_SetWindowMinimumSize(w.window, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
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

// Keeps the disc's absolute path (the path as given when it cannot be made
// absolute) for next time.
void remember_disc(const char* path)
{
    char absolute[ABSOLUTE_PATH_MAX + 1];
    if (!host_absolute_path(path, absolute, sizeof absolute))
        std::snprintf(absolute, sizeof absolute, "%s", path);
    settings_set("disc", absolute);
}

void SDLCALL dialog_answered(void*, const char* const* files, int)
{
    // SDL's error text belongs to the thread that calls back: keep it here.
    if (!files) {
        std::snprintf(dialog_answer.path, sizeof dialog_answer.path, "%s", SDL_GetError());
        dialog_answer.state.store(DIALOG_FAILED, std::memory_order_release);
        return;
    }
    // SDL's zenity dialog reports a cancel as one empty name.
    if (!files[0] || !files[0][0]) {
        dialog_answer.state.store(DIALOG_CANCELLED, std::memory_order_release);
        return;
    }
    std::snprintf(dialog_answer.path, sizeof dialog_answer.path, "%s", files[0]);
    dialog_answer.state.store(DIALOG_CHOSEN, std::memory_order_release);
}

// Keeps the window alive while the dialog is open. False when the user quit.
bool wait_for_dialog()
{
    while (dialog_answer.state.load(std::memory_order_acquire) == DIALOG_PENDING) {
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
    static const SDL_DialogFileFilter filters[] = {{"CD-i disc image (CHD, CUE, BIN)", "chd;cue;bin"},
                                                   {"All files", "*"}};
    SDL_ShowOpenFileDialog(dialog_answered, nullptr, window_state.window, filters, 2, nullptr, false);
    if (!wait_for_dialog()) {
        window_close();
        return 0;
    }
    int state = dialog_answer.state.load(std::memory_order_acquire);
    if (state == DIALOG_FAILED) {
        // Without a dialog the user has no way to choose: say so rather than end quietly.
        std::fprintf(stderr, "no file dialog: %s (give the disc image on the command line)\n",
                     dialog_answer.path);
        window_close();
        return 1;
    }
    if (state == DIALOG_CANCELLED) {
        window_close();
        return 0;
    }
    if (!machine_disc_open(dialog_answer.path))
        return unreadable_disc(dialog_answer.path);
    remember_disc(dialog_answer.path);
    return -1;
}

// Returns -1 with the disc open, else the exit code.
int choose_disc(RunOptions& options)
{
    if (options.disc_path) {
        if (!machine_disc_open(options.disc_path))
            return unreadable_disc(options.disc_path);
        remember_disc(options.disc_path);
        return -1;
    }
    // A remembered disc that is gone leads to the dialog without a message.
    const char* remembered = settings_get("disc", nullptr);
    if (remembered && machine_disc_open(remembered)) {
        char path[ABSOLUTE_PATH_MAX + 1];
        std::snprintf(path, sizeof path, "%s", remembered);
        remember_disc(path);
        return -1;
    }
    return choose_disc_in_dialog();
}

void open_audio()
{
    if (audio_init_error[0]) {
        std::fprintf(stderr, "no audio: %s\n", audio_init_error);
        return;
    }
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, AUDIO_FRAMES_PER_SECOND};
    window_state.audio =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!window_state.audio) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return;
    }
    SDL_ResumeAudioStreamDevice(window_state.audio);
}

void read_shot_settings()
{
    window_state.shot_path = SDL_getenv("VT_WINDOW_SHOT");
    if (const char* delay = SDL_getenv("VT_WINDOW_SHOT_AT"))
        window_state.shot_delay_ns = uint64_t(std::atof(delay) * 1e9);
}

void first_run_help()
{
    if (window_state.shot_path || std::strcmp(settings_get("help_shown", "0"), "1") == 0)
        return;
    window_show_controls();
    settings_set("help_shown", "1");
}

} // namespace

const HostFrontEnd sdl_front_end = {find_data_folder, window_open, window_run};

int window_open(RunOptions& options)
{
    bool fullscreen = decide_fullscreen(options);
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // A host without any sound system still plays, silently: its failure is
    // reported when the sound would start.
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO))
        std::snprintf(audio_init_error, sizeof audio_init_error, "%s", SDL_GetError());
    SDL_SetHint(SDL_HINT_APP_NAME, "Vantrel");
    if (!window_create(options)) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        window_close();
        return 1;
    }
    if (fullscreen)
        SDL_SetWindowFullscreen(window_state.window, true);
    std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "%s",
                  settings_get("scale", "sharp"));
    window_state.border_crop = options.border_crop;
    return choose_disc(options);
}

int window_run(RunOptions& options)
{
    machine_compose_every_field();
    open_audio();
    window_fill_gamepad_slots();
    window_set_title();
    read_shot_settings();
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
