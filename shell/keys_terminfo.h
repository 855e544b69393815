// The key sequences the terminal's terminfo entry lists, for the key decoder's `extra` list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/keys.h"

namespace weather {

// The sequences of the arrows, Home, End, Page Up, Page Down, Insert, Delete and F1-F12, paired
// with their keys. The caller must have loaded the terminal's entry with setupterm(); keys the
// entry does not list (or no entry at all) are left out.
std::vector<std::pair<std::string, Key>> terminfoKeySequences();

}  // namespace weather
