// Line composition: one display line of both planes, decoded from emulated
// memory at their display starts, made transparent where their codes say,
// mixed or overlaid over the backdrop, with the cursor on top.
#pragma once

// Composes display line y (0-259) into `field_picture` from the display
// registers as they stand, and advances both planes' display starts past the
// bytes the line reads. Without `pixels` only the display starts advance.
void compose_line(int y, bool pixels);
