// The text screen as it is: every cell its code-page-437 character in its two colours.
#pragma once

#include "terminal/cell_look.h"

namespace weather {

void lookText(const Screen& screen, FrameLooks& looks);

}  // namespace weather
