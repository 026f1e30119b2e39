#include "app/window/layout.h"

namespace {

constexpr float FIELD_COLUMNS = 768;
constexpr int SHARP_FACTOR_MAX = 4;

struct CropRow {
    int first_row, rows, aspect_height;
};
// A field row is shown about 2.05 times as high as a column is wide.
constexpr CropRow UNCROPPED = {0, 280, 576};
constexpr CropRow CROPPED_BUMPER = {0, 260, 534};
constexpr CropRow CROPPED = {20, 240, 493};

} // namespace

FieldLayout field_layout(bool border_crop, bool bumper_animation, int output_width, int output_height)
{
    CropRow crop = !border_crop ? UNCROPPED : bumper_animation ? CROPPED_BUMPER : CROPPED;
    FieldLayout layout;
    layout.first_row = crop.first_row;
    layout.rows = crop.rows;
    layout.aspect_height = crop.aspect_height;
    float m = float(crop.aspect_height);
    float by_width = float(output_width) / FIELD_COLUMNS;
    float by_height = float(output_height) / m;
    layout.scale = by_width < by_height ? by_width : by_height;
    layout.width = FIELD_COLUMNS * layout.scale;
    layout.height = m * layout.scale;
    layout.x = (float(output_width) - layout.width) / 2;
    layout.y = (float(output_height) - layout.height) / 2;
    // Rounded up unless barely above an integer: the last, fractional step
    // down is the only one that smooths.
    int k = int(layout.height / m + 0.999f);
    layout.sharp_factor = k < 1 ? 1 : k > SHARP_FACTOR_MAX ? SHARP_FACTOR_MAX : k;
    return layout;
}

int window_start_height(bool border_crop)
{
    return border_crop ? 739 : 864;
}
