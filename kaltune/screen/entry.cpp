/*
 * Collects typed values in the top window, either as a line of text or as a choice from a fixed
 * list. Both loops draw the field, wait for a key and change a private copy. On leaving they test
 * escPressed to decide whether that copy reaches the caller, then store the ending key in lastKey.
 * escPressed is read here but not cleared, so the caller clears it before an entry.
 */
#include "kaltune/screen/entry.h"

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

uint8_t lastKey = 0;
bool editing = false;

CharSet CharRange(int first, int last) {
  CharSet set;
  for (int c = first; c <= last && c < 256; ++c)
    if (c >= 0) set.set(static_cast<size_t>(c));
  return set;
}

CharSet CharsOf(std::string_view characters) {
  CharSet set;
  for (char c : characters) set.set(static_cast<uint8_t>(c));
  return set;
}

CharSet ChoiceExitKeys() {
  CharSet set = CharRange(kKeyExtended, kKeyPgUp);
  set.set(kKeyEnter).set(kKeyEsc).set(kKeyDown).set(kKeyPgDn);
  return set;
}

namespace {

// Code 128 is both the first extended key code and a printable character
// of the PC's set (the setup texts allow it): a key taken as a character
// never ends the entry.
bool EndsLine(uint8_t key, const CharSet& allowed) {
  if (allowed.test(key)) return false;
  return key == kKeyEnter || key == kKeyEsc || key >= kKeyExtended;
}

uint8_t UpperCase(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key; }

std::string_view Item(std::string_view list, int itemWidth, int index) {
  size_t start = static_cast<size_t>(index) * static_cast<size_t>(itemWidth);
  // An index outside the list gives an empty item, which is drawn as a blank field.
  if (index < 0 || start >= list.size()) return {};
  return list.substr(start, static_cast<size_t>(itemWidth));
}

}  // namespace

void LineInput(int column, int row, int width, const CharSet& allowed, std::string* text) {
  PushCursor(true);
  std::string copy = *text;
  bool firstKey = true;
  uint8_t key;
  for (;;) {
    PutText(column, row, width + 1, copy);
    GotoWin(column + static_cast<int>(copy.size()), row);
    key = GetKey();
    // Folding comes before the test, so b typed into a field allowing ABC counts as B.
    if (!allowed.test('a')) key = UpperCase(key);
    if (allowed.test(key)) {
      if (firstKey) copy.assign(1, static_cast<char>(key));
      else if (copy.size() < static_cast<size_t>(width)) copy.push_back(static_cast<char>(key));
    } else if (key == kKeyBackspace) {
      if (!copy.empty()) copy.pop_back();
    }
    if (EndsLine(key, allowed)) break;
    // Even a refused key or Backspace ends the replace rule: 12 with x, then 3, becomes 123.
    firstKey = false;
  }
  if (escPressed) PutText(column, row, width + 1, *text);  // the field shows what it keeps
  else *text = copy;
  PopCursor();
  lastKey = key;
}

void ChoiceInput(int column, int row, int itemWidth, std::string_view list, const CharSet& exitKeys,
                 int* index) {
  int k = *index;
  if (!editing) {
    PutText(column, row, itemWidth, Item(list, itemWidth, k));
    return;
  }
  // A partial item at the end is not counted: 14 characters of width 4 give 3 items.
  int items = itemWidth > 0 ? static_cast<int>(list.size()) / itemWidth : 0;
  Window* window = TopWindow();
  uint16_t textAttr = window->attribute;
  uint8_t key;
  for (;;) {
    window->attribute = fieldAttr;
    PutText(column, row, itemWidth, Item(list, itemWidth, k));
    // Restored before the wait, because GetKey yields and may open the help window.
    window->attribute = textAttr;
    key = GetKey();
    // An index out of range is brought back by the first step: Left goes to the last item, Right
    // to the first.
    if (items > 0 && key == kKeyLeft) k = k <= 0 || k >= items ? items - 1 : k - 1;
    if (items > 0 && (key == kKeyRight || key == kKeySpace)) k = k + 1 >= items || k < 0 ? 0 : k + 1;
    if (exitKeys.test(key)) break;
  }
  if (escPressed) k = *index;  // the field shows what it keeps
  else *index = k;
  PutText(column, row, itemWidth, Item(list, itemWidth, k));
  lastKey = key;
}

}  // namespace kaltune
