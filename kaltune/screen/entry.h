// Line and choice entry in the top window: every value a user types goes
// through LineInput or ChoiceInput.
//
// Both read keys with GetKey (so Tab and F1 work inside them), end on a key
// of their exit set and leave that key in lastKey for the caller's command
// dispatch. The caller's text or index changes only when the entry did not
// end with escPressed set.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaltune {

using CharSet = std::bitset<256>;  // allowed characters, or exit keys

CharSet CharRange(int first, int last);
CharSet CharsOf(std::string_view characters);

// The exit keys of choice fields: Enter, Esc, the extended keys 128 to 201
// (function keys, Home, Up, PgUp, Alt keys), Down and PgDn. Left and Right
// step inside the field; End does not leave it.
CharSet ChoiceExitKeys();

extern uint8_t lastKey;  // the key that ended the last entry
extern bool editing;     // false: ChoiceInput only draws

// One-line entry at (column, row) of the top window, width characters at
// most. The first allowed key replaces the offered text, later ones are
// appended; Backspace deletes the last character. Without "a" in allowed,
// letters are taken in upper case. Ends on Enter, Esc or any extended key
// that is not an allowed character (128 is also a character of the PC's
// set, which the setup texts allow).
void LineInput(int column, int row, int width, const CharSet& allowed, std::string* text);

// Steps through the items of list (back to back, itemWidth characters
// each) with Left, Right and Space, wrapping at both ends; the item being
// chosen shows in fieldAttr. Ends on a key of exitKeys. Not editing: draws
// item *index and returns without reading a key.
void ChoiceInput(int column, int row, int itemWidth, std::string_view list, const CharSet& exitKeys,
                 int* index);

}  // namespace kaltune
