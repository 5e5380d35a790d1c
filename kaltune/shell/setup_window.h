// The setup window (F10): the configuration's nine fields edited in turn.
//
//   row 0  number   setupNumber     5 digits, at most 65535
//   row 1  text     setupText       41 characters 32..128
//   row 2  choice   toneDisplay     message 23, items of 10
//   row 3  choice   comPort         message 21, items of 4
//   row 4  choice   printerPort     message 22, items of 4
//   rows 5-8 text   reportHeader 1 to 4
//
// Values stand at column 20. Enter and Down go to the next field (8 wraps
// to 0), Up to the previous (0 wraps to 8), Esc leaves (the field keeps
// its old value), any other key edits the same field again. Leaving always
// marks the configuration changed.
#pragma once

namespace kaltune {

constexpr int kSetupFields = 9;
constexpr int kSetupValueColumn = 20;
constexpr int kSetupHelpLine = 84;
constexpr int kSetupHelpTopics = 480;  // + field number
constexpr int kSetupNumberDigits = 5;

void SetupWindow();

}  // namespace kaltune
