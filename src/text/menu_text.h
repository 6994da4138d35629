// A text from outside (a player's name, a folder, a queue's name) as a menu shows it literally.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// `utf8` for a menu item: '&' doubled, so that it is not taken for a mnemonic; control
// characters (a tab starts the item's accelerator column, CR and LF show as boxes) as spaces;
// and beyond `maxCharacters` characters cut there with an ellipsis, since a menu is as wide as
// its widest item. Bytes that do not begin a character count with the character before them.
std::string MenuItemText(std::string_view utf8, std::size_t maxCharacters);

}  // namespace tarnwick
