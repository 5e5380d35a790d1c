// A whole program run headless: the harness the programs' screen tests use.
#include "pc/testing/headless_harness.h"

#include <gtest/gtest.h>

#include <regex>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/machine.h"

namespace pt = pc::testing;
using namespace pc::crt;

namespace {

// Echoes keys until Esc; counts idle polls while waiting for each.
int EchoMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 2;
  WriteLn("ready " + pc::ParamStr(1));
  for (;;) {
    long idlePolls = 0;
    while (!KeyPressed()) ++idlePolls;
    char c = ReadKey();
    if (c == 27) break;
    if (c == 0) {
      Write("<ext " + std::to_string(static_cast<uint8_t>(ReadKey())) + ">");
    } else {
      Write(c);
    }
    if (idlePolls > 0) Write("{" + std::to_string(idlePolls) + "}");
  }
  pc::StdOutWrite("bye\n");
  pc::StopMachine();
  return 7;
}

TEST(HeadlessHarness, ProgramRunsOnItsThreadWithScriptedKeys) {
  pt::HeadlessOptions options;
  options.args = {"/tmp/echo", "one"};
  pt::RunProgram(EchoMain, options);
  ASSERT_TRUE(pt::WaitForText("ready one"));
  pt::PushText("ab");
  pt::PushKey("F10");
  ASSERT_TRUE(pt::WaitForText("<ext 68>"));
  // The keys in order; between them idle polls may show, when the program
  // took a key before the script had the next one.
  std::string typed = pt::ScreenRow(2);
  typed = std::regex_replace(typed, std::regex("\\{[0-9]+\\}"), "");
  EXPECT_EQ(typed.substr(0, 10), "ab<ext 68>") << pt::ScreenRow(2);
  // After a key taken the first poll only looks; the next sleeps the whole
  // grant, as nothing is due; the third waits for the script.
  pt::PushText("x");
  ASSERT_TRUE(pt::WaitForText("x"));
  pt::Idle(100);
  ASSERT_TRUE(pt::WaitIdle());
  pt::PushText("c");
  ASSERT_TRUE(pt::WaitForText("c{2}"));
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(pt::CapturedStdout(), "bye\n");
}

TEST(HeadlessHarness, StuckProgramIsEndedByReleasingEsc) {
  pt::RunProgram(EchoMain);
  ASSERT_TRUE(pt::WaitIdle());
  int code = 0;
  EXPECT_FALSE(pt::WaitExit(&code, 50));  // it was waiting: released with Esc
  EXPECT_EQ(code, 7);
}

}  // namespace

namespace {

// Reads n keys after the whole script was queued at once.
int CountKeysMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return -1;
  std::string typed;
  for (;;) {
    char c = pc::crt::ReadKey();
    if (c == 27) break;
    typed.push_back(c);
  }
  pc::StdOutWrite(typed);
  pc::StopMachine();
  return static_cast<int>(typed.size());
}

TEST(HeadlessHarness, ALongScriptLosesNoKeyPastTheTypeAheadBuffer) {
  pt::RunProgram(CountKeysMain);
  std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";  // far more than 15
  pt::PushText(text);
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(pt::CapturedStdout(), text);
}

}  // namespace

namespace {

// Typed text arrives as the BIOS words of its keys; a code page 437 byte
// (typed with Alt and the keypad) has no scan code.
TEST(HeadlessHarness, TypedTextCarriesTheScanCodesOfItsKeys) {
  struct Case {
    char typed;
    uint16_t word;
  };
  const Case cases[] = {{'a', 0x1E61}, {'A', 0x1E41}, {'~', 0x297E}, {' ', 0x3920},
                        {'0', 0x0B30}, {'/', 0x352F}, {'\x82', 0x0082}};
  pt::StartHeadless();
  for (const Case& c : cases) pt::PushText(std::string(1, c.typed));
  for (const Case& c : cases) EXPECT_EQ(pc::BiosReadKey(), c.word) << "typed " << c.typed;
  EXPECT_FALSE(pt::KeysExhausted());
  pt::StopHeadless();
}

}  // namespace
