// Printers on Windows: a file named in any of Windows' path forms, a device
// name, and a command through cmd.exe.
#include "pc/host/printer_sink.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/host/wait_set.h"
#include "pc/testing/temp_dir.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

class Win32PrinterSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&dir_, "printer-sink"));
    pc::host::ClosePrinterSinks();
  }
  void TearDown() override {
    pc::host::ClosePrinterSinks();
    _putenv_s("LPT1", "");
    pt::LeaveTempDir(&dir_);
  }
  static size_t Print(const std::string& text) {
    return pc::host::WritePrinterSink(0, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
  }
  pt::TempDir dir_;
};

TEST_F(Win32PrinterSinkTest, AFileInAnyPathFormTakesTheBytes) {
  fs::create_directory("out");
  std::string backslashed = dir_.path;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& path : {std::string("out\\report.txt"), backslashed + "\\out\\report.txt",
                                  dir_.path + "/out/report.txt", "\\\\?\\" + backslashed + "\\out\\report.txt"}) {
    SCOPED_TRACE(path);
    fs::remove("out/report.txt");
    _putenv_s("LPT1", path.c_str());
    pc::host::ClosePrinterSinks();
    EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
    EXPECT_EQ(Print("line\r\n"), 6u);
    pc::host::ClosePrinterSinks();
    EXPECT_EQ(pt::ReadFileBytes("out/report.txt"), (std::vector<uint8_t>{'l', 'i', 'n', 'e', '\r', '\n'}));
  }
}

TEST_F(Win32PrinterSinkTest, ADeviceNameIsOpenedAsTheDevice) {
  for (const char* device : {"NUL", "nul", "NUL:", "\\\\.\\NUL"}) {
    SCOPED_TRACE(device);
    _putenv_s("LPT1", device);
    pc::host::ClosePrinterSinks();
    EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
    EXPECT_EQ(Print("page"), 4u);
    EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
    pc::host::PrinterSinkInfo info = pc::host::DescribePrinterSink(0);
    EXPECT_EQ(info.failure, "");
    EXPECT_TRUE(fs::is_empty(".")) << "a file was made for the device";
  }
}

// A printer share is a device too: asked for nothing before it opens, and
// one that cannot be reached fails at its first byte with the system's
// reason, leaving no file anywhere.
TEST_F(Win32PrinterSinkTest, APrinterShareThatCannotBeReachedFailsWithTheReason) {
  _putenv_s("LPT1", "\\\\nohost.invalid\\printer");
  EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
  EXPECT_EQ(Print("page"), 0u);
  EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::failed);
  pc::host::PrinterSinkInfo info = pc::host::DescribePrinterSink(0);
  EXPECT_EQ(info.value, "\\\\nohost.invalid\\printer");
  EXPECT_NE(info.failure, "");
  EXPECT_FALSE(info.opened);
  EXPECT_TRUE(fs::is_empty("."));
}

// Lines a command that passes on the lines with an "a" in them (find,
// which reads a pipe under wine too) gives back as they were.
std::string Lines(size_t count) {
  std::string text;
  for (size_t i = 0; text.size() < count; ++i) text += "line a " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(Win32PrinterSinkTest, ACommandGetsEveryByteBeforeTheCloseReturns) {
  std::string text = Lines(200 * 1024);  // more than the pipe holds
  _putenv_s("LPT1", "|find \"a\" > out.txt");
  EXPECT_EQ(pc::host::OpenPrinterSink(0), pc::host::PrinterSinkState::ready);
  // A write that may wait returns when the reader has it all.
  EXPECT_EQ(pc::host::WritePrinterSink(0, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 10000),
            text.size());
  EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
  pc::host::ClosePrinterSinks();
  std::vector<uint8_t> got = pt::ReadFileBytes("out.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), text);
}

// A reader that is slow to start leaves the write pending: the printer is
// busy, and the idle wait wakes when the reader takes the bytes, not at a
// tick of its own.
TEST_F(Win32PrinterSinkTest, AFullPipeWakesTheIdleWaitWhenTheReaderMakesRoom) {
  std::string text = Lines(200 * 1024);
  _putenv_s("LPT1", "|ping -n 2 127.0.0.1 > nul & find \"a\" > out.txt");
  ASSERT_EQ(pc::host::OpenPrinterSink(0), pc::host::PrinterSinkState::ready);
  EXPECT_EQ(pc::host::WritePrinterSink(0, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0), text.size());
  EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::full);
  EXPECT_EQ(Print("more"), 0u) << "a write that may not wait takes nothing while one is pending";
  pc::host::WaitSet set;
  pc::host::AddPrinterWaits(&set);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(pc::host::WaitOnSet(&set, 20000), 1);
  EXPECT_LT(GetTickCount64() - start, 15000u);
  pc::host::FinishPrinterWaits(set);
  EXPECT_EQ(pc::host::QueryPrinterSink(0), pc::host::PrinterSinkState::ready);
  pc::host::ClosePrinterSinks();
  std::vector<uint8_t> got = pt::ReadFileBytes("out.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), text);
}

}  // namespace
