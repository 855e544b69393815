// galeplot, the hurricane tracker: the storm's name and first position on the text screen,
// then the map with a symbol at each new position, and the whole track on request.
#pragma once

#include "shell/console.h"

namespace weather::galeplot {

[[noreturn]] void runGaleplot(Console& console);

}  // namespace weather::galeplot
