// One programming job run headless with scripted keys: what a channel file
// brings into the working settings and what it must not, the file
// information box, and the action menu's way back after a save that
// saved nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/crt.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/channel_file.h"
#include "persprog/shell/data_source_menu.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace pt = pc::testing;
using namespace persprog;
using Bytes = std::vector<uint8_t>;

namespace {

// A channel file made on another machine: COM2, snow checking on, a type
// '0' radio, its own model number and information; no channel programmed,
// an option block that is not erased, and spare bytes 128..259 that must
// survive a load and a save.
Bytes ForeignChannelFile() {
  ChannelFileRecord record;
  SetupRecord head = DefaultSetupRecord();
  head.bytes[kSetupRadioType] = '0';
  head.bytes[kSetupSpacingCode] = '2';
  PutWord(head.bytes.data(), kSetupPortIndex, 1);
  head.bytes[kSetupSnowCheck] = 1;
  PutPString(head.bytes.data(), kSetupModelNumber, kSetupModelNumberMax, "   8130MX");
  SetChannelFileHead(record, head);
  uint8_t* image = record.bytes.data() + kCfImage;
  image[kOptBlankMark] = kBlankMarkValue;
  image[kOptUnused77] = kBlank77Value;
  for (int i = kEepromSize; i < kRawImageSize; ++i) image[i] = static_cast<uint8_t>(i * 7);
  SetChannelFileInfo(record, "made at the other bench");
  return Bytes(record.bytes.begin(), record.bytes.end());
}

class Job : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&temp, "persprog-job"));
    dir = temp.path;
    pt::StartHeadless();
    StartScreenKit();
    ResetSettings();
    setupRecord = DefaultSetupRecord();
    UnpackSetup();
    extendedOptions = OptionLevelExtended();
    ResetImage();
    fileInfo = kNoFileInformation;
  }
  void TearDown() override {
    pt::StopHeadless();
    pt::LeaveTempDir(&temp);
  }
  void WriteFile(const std::string& name, const Bytes& bytes) { ASSERT_TRUE(pt::WriteFileBytes(dir + "/" + name, bytes)); }
  Bytes ReadFile(const std::string& name) { return pt::ReadFileBytes(dir + "/" + name); }
  // From the data-source menu through a chosen channel file to the
  // action menu: the channel editor and options menu left at once, the
  // information box answered with info.
  void LoadFirstFileThenEdit(const std::string& info) {
    pt::PushText("2");      // "2:  Read File"
    pt::PushKey("Enter");   // the first file in the chooser
    pt::PushKey("Enter");   // no channel to change
    pt::PushKey("Up");      // options menu: up from row 1 to "Program"
    pt::PushKey("Enter");
    pt::PushText(info);
    pt::PushKey("Enter");
  }
  // The job used every scripted key and asked for none beyond them: the
  // next read is the empty script's Esc.
  bool AllKeysTakenExactly() {
    if (pt::KeysExhausted()) return false;
    return pc::crt::ReadKey() == 27 && pt::KeysExhausted();
  }
  pt::TempDir temp;
  std::string dir;
};

TEST_F(Job, ChannelFileBringsItsRadioButNotItsPortOrSnowSetting) {
  Bytes file = ForeignChannelFile();
  WriteFile("OTHER.CHN", file);
  LoadFirstFileThenEdit("");
  pt::PushText("S");        // "Save to File"
  pt::PushText("copy");
  pt::PushKey("Enter");
  DataSourceMenu();
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted()) << pt::ScreenDump();
  EXPECT_EQ(portIndex, 0);
  EXPECT_FALSE(snowCheck);
  EXPECT_EQ(radioType, '0');
  EXPECT_EQ(spacingCode, '2');
  EXPECT_EQ(modelNumber, "   8130MX");
  EXPECT_EQ(fileInfo, "made at the other bench");  // an empty answer keeps it
  // A whole image from a file is sent whole on a write.
  EXPECT_TRUE(std::all_of(channelChanged.begin(), channelChanged.end(), [](bool b) { return b; }));

  Bytes copy = ReadFile("COPY.CHN");
  ASSERT_EQ(copy.size(), 436u);
  EXPECT_EQ(GetWord(copy.data(), kSetupPortIndex), 0);   // the run's port
  EXPECT_EQ(copy[kSetupSnowCheck], 0);
  EXPECT_EQ(copy[kSetupRadioType], '0');                 // the file's radio
  EXPECT_EQ(Bytes(copy.begin() + kCfImage + kEepromSize, copy.begin() + kCfFileInfo),
            Bytes(file.begin() + kCfImage + kEepromSize, file.begin() + kCfFileInfo));
  EXPECT_EQ(Bytes(copy.begin() + kCfFileInfo, copy.end()), Bytes(file.begin() + kCfFileInfo, file.end()));
}

TEST_F(Job, FileInformationAnswers) {
  struct Case {
    const char* name;
    std::string typed;
    std::string kept;
  } cases[] = {
      {"two characters replace it", "ok", "ok"},
      {"one character keeps it", "x", "made at the other bench"},
      {"empty keeps it", "", "made at the other bench"},
  };
  WriteFile("OTHER.CHN", ForeignChannelFile());
  for (const Case& c : cases) {
    LoadFirstFileThenEdit(c.typed);
    pt::PushText("E");  // "Exit"
    DataSourceMenu();
    EXPECT_EQ(fileInfo, c.kept) << c.name;
    std::string row = pt::ScreenRow(kFileInfoRow);
    EXPECT_NE(row.find("-" + c.kept + "-"), std::string::npos) << c.name << "\n" << pt::ScreenDump();
  }
}

TEST_F(Job, SaveThatSavesNothingComesBackToTheActionMenu) {
  WriteFile("OTHER.CHN", ForeignChannelFile());
  LoadFirstFileThenEdit("");
  pt::PushText("S");
  pt::PushKey("Esc");       // the name box
  pt::PushText("S");
  pt::PushKey("Enter");     // an empty name
  pt::PushText("E");        // the action menu is still there: "Exit"
  DataSourceMenu();
  EXPECT_FALSE(abortFlag);
  EXPECT_TRUE(AllKeysTakenExactly());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // OTHER.CHN alone
}

// The disk error box redraws the header over the whole screen; a save
// given up there must not leave the user at the action menu over an empty
// body.
TEST_F(Job, SaveGivenUpAfterADiskErrorLeavesTheListingOnTheScreen) {
  WriteFile("OTHER.CHN", ForeignChannelFile());
  std::filesystem::create_directory(dir + "/COPY.CHN");  // no file can be saved under that name
  LoadFirstFileThenEdit("");
  pt::PushText("S");
  pt::PushText("copy");
  pt::PushKey("Enter");
  pt::PushKey("Esc");  // "Any key to continue - Esc to abort": give up
  pt::PushText("E");   // the action menu again: "Exit"
  DataSourceMenu();
  EXPECT_FALSE(abortFlag);
  EXPECT_TRUE(AllKeysTakenExactly());
  EXPECT_NE(pt::ScreenRow(4).find("RX Frequency"), std::string::npos) << pt::ScreenDump();
  EXPECT_NE(pt::ScreenRow(kFileInfoRow).find("-made at the other bench-"), std::string::npos) << pt::ScreenDump();
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/COPY.CHN"));
}

// The head check tests no lower bounds: a file whose fields are all below
// their ranges, with an information length byte past the field, is taken
// and must carry the job through without reading outside the record.
TEST_F(Job, ChannelFileWithFieldsBelowTheirRangesIsHandledSafely) {
  Bytes file(kChannelFileRecordSize, 0);
  PutWord(file.data(), kSetupValidMark, kSetupValidValue);
  file[kSetupModelNumber] = 0xFF;
  file[kCfFileInfo] = 0xFF;
  for (int i = kCfFileInfo + 1; i < kChannelFileRecordSize; ++i) file[i] = 'a';
  WriteFile("ZERO.CHN", file);
  LoadFirstFileThenEdit("");
  pt::PushText("E");
  DataSourceMenu();
  EXPECT_FALSE(abortFlag);
  EXPECT_TRUE(AllKeysTakenExactly()) << pt::ScreenDump();
  EXPECT_EQ(fileInfo, std::string(kFileInfoMax, 'a'));
  EXPECT_LE(modelNumber.size(), static_cast<size_t>(kSetupModelNumberMax));
}

TEST_F(Job, EscAbandonsTheJobFromEachOfItsBoxes) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {
      {"data-source menu", {"Esc"}},
      {"file chooser", {"2", "Esc"}},
      {"channel prompt", {"2", "Enter", "Esc"}},
      {"file information", {"2", "Enter", "Enter", "Up", "Enter", "Esc"}},
  };
  WriteFile("OTHER.CHN", ForeignChannelFile());
  for (const Case& c : cases) {
    pt::StopHeadless();
    pt::StartHeadless();
    StartScreenKit();
    abortFlag = false;
    for (const std::string& key : c.keys) {
      if (key.size() == 1)
        pt::PushText(key);
      else
        pt::PushKey(key);
    }
    DataSourceMenu();
    EXPECT_TRUE(AllKeysTakenExactly()) << c.name;
  }
  EXPECT_EQ(ReadFile("OTHER.CHN"), ForeignChannelFile());  // nothing written
}

}  // namespace
