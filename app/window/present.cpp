#include <cstring>

#include "app/window/layout.h"
#include "app/window/window_state.h"

namespace {

// The sharp mode's enlargement of k × the field, at the aspect M; made anew
// when either changes. Null when SDL cannot make it.
SDL_Texture* sharp_texture(int factor, int aspect_height)
{
    WindowState& w = window_state;
    if (w.sharp_texture && w.sharp_factor == factor && w.sharp_aspect_height == aspect_height)
        return w.sharp_texture;
    if (w.sharp_texture)
        SDL_DestroyTexture(w.sharp_texture);
    w.sharp_texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        MACHINE_FIELD_WIDTH * factor, aspect_height * factor);
    w.sharp_factor = factor;
    w.sharp_aspect_height = aspect_height;
    w.sharp_current = false;
    if (w.sharp_texture) {
        SDL_SetTextureScaleMode(w.sharp_texture, SDL_SCALEMODE_LINEAR);
        SDL_SetTextureBlendMode(w.sharp_texture, SDL_BLENDMODE_NONE);
    }
    return w.sharp_texture;
}

// Hard pixel edges up to the integer factor k, then smoothing only for the
// last, fractional step.
bool draw_sharp(const SDL_FRect& source, const SDL_FRect& destination, const FieldLayout& layout)
{
    WindowState& w = window_state;
    SDL_Texture* enlarged = sharp_texture(layout.sharp_factor, layout.aspect_height);
    if (!enlarged)
        return false;
    if (!w.sharp_current) {
        SDL_SetTextureScaleMode(w.field_texture, SDL_SCALEMODE_NEAREST);
        SDL_SetRenderTarget(w.renderer, enlarged);
        SDL_RenderTexture(w.renderer, w.field_texture, &source, nullptr);
        SDL_SetRenderTarget(w.renderer, nullptr);
        w.sharp_current = true;
    }
    SDL_RenderTexture(w.renderer, enlarged, nullptr, &destination);
    return true;
}

// 0xAARRGGBB to 0xAABBGGRR: the order in which OpenGL keeps textures, so
// that drivers copy the rows as they are instead of reordering each pixel.
void convert_row(const uint32_t* __restrict from, uint32_t* __restrict to)
{
    for (int column = 0; column < MACHINE_FIELD_WIDTH; ++column) {
        uint32_t argb = from[column];
        to[column] = (argb & 0xFF00FF00) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
    }
}

// Sends the last field, unless the field texture holds it already: a display
// faster than 50 Hz shows most fields more than once, and a stopped machine
// shows its last one for good.
void send_field()
{
    WindowState& w = window_state;
    int field = machine_rendered_fields();
    if (field == w.texture_field)
        return;
    void* pixels = nullptr;
    int pitch = 0;
    if (!SDL_LockTexture(w.field_texture, nullptr, &pixels, &pitch))
        return;
    const uint32_t* picture = machine_field_picture();
    for (int row = 0; row < MACHINE_FIELD_LINES; ++row)
        convert_row(picture + row * MACHINE_FIELD_WIDTH,
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + row * pitch));
    SDL_UnlockTexture(w.field_texture);
    w.texture_field = field;
    w.sharp_current = false;
}

// What a frame drawn now would be drawn from.
FrameInputs frame_inputs()
{
    WindowState& w = window_state;
    FrameInputs inputs;
    inputs.field = machine_rendered_fields();
    SDL_GetRenderOutputSize(w.renderer, &inputs.output_width, &inputs.output_height);
    inputs.border_crop = w.border_crop;
    inputs.bumper_animation = machine_bumper_animation_live();
    std::memcpy(inputs.scale_mode, w.scale_mode, sizeof inputs.scale_mode);
    return inputs;
}

} // namespace

void window_forget_picture()
{
    window_state.texture_field = -1;
    window_state.sharp_current = false;
    window_redraw();
}

void window_redraw()
{
    window_state.presented.field = -1;
}

bool window_frame_needed()
{
    return window_state.presented.field < 0 || !(frame_inputs() == window_state.presented);
}

void window_present_field()
{
    WindowState& w = window_state;
    send_field();
    w.presented = frame_inputs();
    const FrameInputs& frame = w.presented;
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    FieldLayout layout =
        field_layout(frame.border_crop, frame.bumper_animation, frame.output_width, frame.output_height);
    SDL_FRect source = {0, float(layout.first_row), float(MACHINE_FIELD_WIDTH), float(layout.rows)};
    SDL_FRect destination = {layout.x, layout.y, layout.width, layout.height};
    bool sharp = std::strcmp(w.scale_mode, "sharp") == 0;
    if (sharp && draw_sharp(source, destination, layout))
        return;
    bool linear = sharp || std::strcmp(w.scale_mode, "linear") == 0;
    SDL_SetTextureScaleMode(w.field_texture, linear ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
    SDL_RenderTexture(w.renderer, w.field_texture, &source, &destination);
}

bool window_save_shot(const char* path)
{
    SDL_Surface* picture = SDL_RenderReadPixels(window_state.renderer, nullptr);
    if (!picture)
        return false;
    bool saved = SDL_SaveBMP(picture, path);
    SDL_DestroySurface(picture);
    return saved;
}
