// The radio model check: the model number typed off the back of the radio
// is normalised and looked up in the table of 15 models, which fixes the
// radio type, channel spacing and model variant.
#pragma once

#include <string>
#include <string_view>

namespace persprog {

struct ModelRow {
  const char* model;  // compared text: 9 characters, 'X' where not compared
  char spacingCode;
  char modelVariant;
  char radioType;
};

// What the typed text becomes: the model number to show and store (cut to
// 10 characters) and the text compared with the table.
struct NormalisedModel {
  std::string shown;
  std::string compared;
};
NormalisedModel NormaliseModel(std::string_view typed);
// The table row the compared text matches, or null.
const ModelRow* FindModel(std::string_view compared);

// Sets what a recognised model sets, as ModelCheck does, without a screen.
void ApplyModel(const ModelRow& row);

// Asks until a model is recognised or Esc is pressed. On success sets
// radioType, spacingCode, modelVariant, swVersion ('A' for types '3' and '4',
// else 0) and eepromType ('2'), copies modelVariant, spacingCode and
// eepromType into setupRecord, redraws the status line and returns the
// model number. On Esc returns "" with abortFlag set and nothing changed.
std::string ModelCheck();

}  // namespace persprog
