// Where the field goes in the window: the rows shown, the picture's aspect,
// the destination rectangle and the sharp mode's integer pre-scale.
#pragma once

struct FieldLayout {
    int first_row = 0;     // first field row shown
    int rows = 0;          // field rows shown (always all 768 columns)
    int aspect_height = 0; // M: the picture is shown with the proportions 768 × M
    float scale = 0;       // s: window pixels per unit of the 768 × M picture
    float x = 0, y = 0;    // destination, centred in the output
    float width = 0, height = 0;
    int sharp_factor = 1; // k: integer enlargement before the smoothing step, 1..4
};

// The layout for an output of `output_width` × `output_height` pixels. With
// the border crop on, the top 20 rows and the bottom 20 are hidden, except
// that the bumper animation keeps its top rows.
FieldLayout field_layout(bool border_crop, bool bumper_animation, int output_width, int output_height);

// The window's starting height for a 1152-pixel width.
int window_start_height(bool border_crop);
