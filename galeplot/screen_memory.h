// The graphics screen's memory, as galeplot and its map tool name it; the screen model owns it.
#pragma once

#include "shell/graphics_memory.h"

namespace weather::galeplot {

using weather::bitMask;
using weather::byteOffset;
using weather::kScreenHeight;
using weather::kScreenMemorySize;
using weather::kScreenWidth;
using weather::onScreen;
using weather::pixelAt;
using weather::ScreenMemory;
using weather::setPixel;

}  // namespace weather::galeplot
