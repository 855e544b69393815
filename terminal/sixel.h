// The device-pixel picture as one sixel image: a complete device-control string a terminal draws
// at the cursor, opaque in two colour registers.
#pragma once

#include <string>

#include "terminal/pixel_canvas.h"

namespace weather {

// `ESC P 0;1;0 q`, the raster attributes `"1;1;W;H` (square pixels, the picture's size), colour
// registers 0 (unlit) and 1 (lit) defined in RGB percent (clamped to 0-100), then each band of
// six pixel rows: register 0 painted over the whole width, `$`, the lit pixels in register 1
// with runs of 4 or more written `!n c`, bands parted by `-`; `ESC \` ends it. Unlit pixels are
// painted, not left to the terminal's background, so the picture covers whatever was there; a
// band with nothing lit sends no register-1 row, and a row ends at its last lit sixel. An empty
// picture gives an empty string.
std::string encodeSixel(const PixelImage& image, const PixelColours& colours = {});

}  // namespace weather
