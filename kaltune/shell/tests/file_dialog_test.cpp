// The data-file dialogs on the headless machine: keys pushed first, then
// the dialog run on the test's thread. The file list window's own cells
// show the grid as it was last drawn once the window is hidden again.
#include "kaltune/shell/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/shell/data_files.h"
#include "kaltune/shell/file_picker.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/startup.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "kaltune/screen/notice.h"
#include "pc/dos_files.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
namespace fs = std::filesystem;

// Path of the shared data file the tests start from. They read it into memory and write altered
// copies to work/, so the fixture in the source tree stays unchanged.
std::string Fixture() {
  return std::string(TEST_SOURCE_DIR) + "/kaltune/shell/tests/fixtures/two_sets_three_channels.dat";
}

class FileDialogTest : public ::testing::Test {
 protected:
  // The tree comes first because the message path and the harness options are built from it. The
  // steps after Startup() reset globals that would otherwise carry over from an earlier test in
  // the same process.
  void SetUp() override {
    tree_.Enter();
    // The build's real messages are needed here, since the tests compare the notices with
    // MessageText(). A missing file ends the set-up at this assertion.
    ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
    ht::StartHeadless(tree_.Options());
    StartUnits();
    ASSERT_TRUE(Startup());
    CreateMainWindows();
    shellHooks = ShellHooks{};
    // The picker leaves this flag set when it is cancelled, so a test expecting false after Enter
    // needs it cleared first.
    escPressed = false;
    // The name entry starts with this text. Tests that push F3 or Enter without typing depend on
    // it, and those needing another start set their own.
    config.rememberedMask = kAllDataFiles;
    // Taken after the windows exist, so the comparison in TearDown() counts only what the test's
    // own dialogs left on the help line.
    helpDepth_ = HelpDepth();
  }
  // The depth check runs after each test, so the cancelled and failing ways out of a dialog are
  // held to it as well as the successful ones.
  void TearDown() override {
    EXPECT_EQ(HelpDepth(), helpDepth_) << "the help line is back at its depth";
    shellHooks = ShellHooks{};
    ht::StopHeadless();
    CloseMessages();
    tree_.Leave();
  }
  // Small data files: each image's header byte 10 is its number.
  void MakeDataFile(const std::string& path, uint8_t mark) {
    // Starting from a valid file keeps the length and layout right. Byte 10 then tells which file
    // was loaded, as tests read it back from imageState.image[10].
    std::vector<uint8_t> bytes = testing::ReadBytes(Fixture());
    bytes[10] = mark;
    // The check word covers everything except its own two bytes at the end and is stored high byte
    // first, so 0x1234 becomes 0x12, 0x34. Without this step the changed byte would make the load
    // raise the damaged-file notice, which waits for a key.
    uint16_t crc = CheckWordOf(bytes.data(), static_cast<int>(bytes.size()) - 2, ImageLayout{});
    bytes[bytes.size() - 2] = static_cast<uint8_t>(crc >> 8);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(crc);
    // Lets a test name a file in a subdirectory, such as "sub/x.dat". For a plain name the parent
    // is work/ itself, which exists already, and the call changes nothing.
    fs::create_directories(fs::path(tree_.work + path).parent_path());
    testing::WriteBytes(tree_.work + path, bytes);
  }
  // One-character names are typed as text, so "Y" and "y" stay distinct; longer ones such as "F3"
  // or "PgDn" are key names. "Space" is the exception, a long name that is typed as a blank.
  void Keys(std::initializer_list<const char*> names) {
    for (std::string_view name : names) {
      if (name == "Space") ht::PushText(" ");
      else if (name.size() == 1) ht::PushText(name);
      else ht::PushKey(name);
    }
  }
  // What a grid cell shows and its attribute (cell 0..26).
  std::string CellText(int cell) {
    Window* w = mainWindows.fileList;
    // Three cells to a row, 15 columns apart, with the text one column into the cell. Cell 5 is
    // column 2 of row 1, so x = 2 + 30 + 1 = 33 and y = 3. The window buffer holds two bytes per
    // position, character then attribute, hence the factor 2 below.
    int x = 2 + (cell % 3) * 15 + 1, y = 2 + cell / 3;
    std::string text;
    for (int i = 0; i < 14; ++i) text += static_cast<char>(w->cells[static_cast<size_t>((y * w->width + x + i) * 2)]);
    return text;
  }
  // Reads only the attribute under the cell's first character. The selected cell shows 0x70
  // (reverse video) and the others 0x07.
  uint8_t CellAttr(int cell) {
    Window* w = mainWindows.fileList;
    int x = 2 + (cell % 3) * 15 + 1, y = 2 + cell / 3;
    return w->cells[static_cast<size_t>((y * w->width + x) * 2 + 1)];
  }
  testing::ProgramTree tree_;
  int helpDepth_ = 0;
};

// The text rows of a window's own cells (as last drawn), trailing blanks
// cut.
std::vector<std::string> WindowRows(Window* w) {
  // Element 0 is window row 2, the first text row inside the frame, so tests can index the lines
  // of a notice from 0.
  std::vector<std::string> rows;
  for (int y = 2; y <= w->height - 2; ++y) {
    std::string row;
    for (int x = 2; x <= w->width - 3; ++x) row += static_cast<char>(w->cells[static_cast<size_t>((y * w->width + x) * 2)]);
    // On a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the row becomes an
    // empty string.
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

// A message's first line as a window shows it (a leading line end skipped).
std::string FirstLine(std::string_view text) {
  std::string s(text);
  size_t start = s.find_first_not_of("\r\n");
  // A text of nothing but line ends yields an empty string. Otherwise "\r\nOne\r\nTwo" gives
  // "One", and a text without a later line end is returned to its end.
  if (start == std::string::npos) return "";
  s = s.substr(start);
  return s.substr(0, s.find_first_of("\r\n"));
}

// The 14 characters a grid cell shows: a blank, then the name padded with blanks. "F06.DAT" gets
// six of them; a name over 13 characters would be cut.
std::string Entry(const std::string& name) {
  std::string text = " " + name;
  text.resize(14, ' ');
  return text;
}

TEST_F(FileDialogTest, PickerListsDataFilesSortedAndEnterTakesTheSelectedCell) {
  // Created out of order, so the sorted grid cannot come from the order of creation.
  for (const char* name : {"F05.DAT", "F02.DAT", "F07.DAT", "F01.DAT", "F06.DAT", "F03.DAT", "F04.DAT"})
    MakeDataFile(name, 1);
  // This file and the next two entries must stay out of the list: one has another extension, one
  // starts with a dot, and one matches the mask but is a directory.
  MakeDataFile("NOTES.TXT", 1);
  MakeDataFile(".HIDDEN.DAT", 1);
  fs::create_directories(tree_.work + "DIR.DAT");
  // The sixth file is the third cell of the second row.
  Keys({"Down", "Right", "Right", "Enter"});
  // Down goes from cell 0 to 3 and the two Rights to 5, which holds the sixth name.
  EXPECT_EQ(FilePicker("*.DAT"), "F06.DAT");
  EXPECT_FALSE(escPressed);
  for (int cell = 0; cell < 7; ++cell) EXPECT_EQ(CellText(cell), Entry("F0" + std::to_string(cell + 1) + ".DAT"));
  for (int cell = 7; cell < 27; ++cell) EXPECT_EQ(CellText(cell), std::string(14, ' ')) << cell;
  EXPECT_EQ(CellAttr(5), 0x70);
  EXPECT_EQ(CellAttr(0), 0x07);
  EXPECT_FALSE(mainWindows.fileList->shown);
}

TEST_F(FileDialogTest, FortyFilesScrollByRowsOnlyPastTheLastCell) {
  // 40 entries, N00 to N39, against a grid of 27 cells, so the last 13 can be seen only by
  // scrolling.
  for (int i = 0; i < 40; ++i) {
    char name[16];
    snprintf(name, sizeof name, "N%02d.DAT", i);
    MakeDataFile(name, 1);
  }
  Keys({"PgDn", "Enter"});
  // PgDn moves eight rows, 8 * 3 = 24 entries. Entry 24 is the first cell of the ninth and last
  // row, so it is already visible.
  EXPECT_EQ(FilePicker("*.DAT"), "N24.DAT");
  EXPECT_EQ(CellText(0), Entry("N00.DAT")) << "no scrolling to reach entry 24";
  EXPECT_EQ(CellAttr(24), 0x70);

  Keys({"PgDn", "Down", "Enter"});
  // The new call starts at entry 0 again: PgDn reaches 24 and Down 27, one past the last visible
  // cell. The grid scrolls by one row, so entry 27 is drawn in cell 27 - 3 = 24.
  EXPECT_EQ(FilePicker("*.DAT"), "N27.DAT");
  EXPECT_EQ(CellText(0), Entry("N03.DAT")) << "the grid shows entries 3 to 29";
  EXPECT_EQ(CellText(26), Entry("N29.DAT"));
  EXPECT_EQ(CellAttr(24), 0x70);

  // Moves stop at the ends; End then Up, Home then Left.
  Keys({"End", "Right", "Enter"});
  EXPECT_EQ(FilePicker("*.DAT"), "N39.DAT");
  // Entry 39 is in list row 13. With that row at the bottom of nine, the top row is 5, which
  // begins with entry 5 * 3 = 15.
  EXPECT_EQ(CellText(0), Entry("N15.DAT"));
  // End scrolls the grid first, so Home also has to scroll it back; Left and Up then have nowhere
  // to go.
  Keys({"End", "Home", "Left", "Up", "Enter"});
  EXPECT_EQ(FilePicker("*.DAT"), "N00.DAT");
  EXPECT_EQ(CellText(0), Entry("N00.DAT"));
}

TEST_F(FileDialogTest, DelAndYDeletesAndTheListStartsAgain) {
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) MakeDataFile(name, 1);
  // N keeps B; Del and y delete it; the list is built again with the
  // selection on its first entry, so Right then reaches C.
  Keys({"Right", "Del", "N", "Del", "y", "Right", "Enter"});
  EXPECT_EQ(FilePicker("*.DAT"), "C.DAT");
  EXPECT_FALSE(testing::FileExists(tree_.work + "B.DAT"));
  EXPECT_TRUE(testing::FileExists(tree_.work + "A.DAT"));
  EXPECT_TRUE(testing::FileExists(tree_.work + "C.DAT"));
  // C moves up from cell 2 to cell 1, and the cell it left must be blanked.
  EXPECT_EQ(CellText(1), Entry("C.DAT"));
  EXPECT_EQ(CellText(2), std::string(14, ' '));
}

TEST_F(FileDialogTest, EscInTheDeleteQuestionCancelsTheDialog) {
  MakeDataFile("A.DAT", 1);
  Keys({"Del", "Esc"});
  // Unlike N, which returns to the list, Esc here ends the whole picker. The caller sees an empty
  // name together with escPressed.
  EXPECT_EQ(FilePicker("*.DAT"), "");
  EXPECT_TRUE(escPressed);
  EXPECT_TRUE(testing::FileExists(tree_.work + "A.DAT"));
}

TEST_F(FileDialogTest, RefusedDeletionIsReportedAndTheListStays) {
  MakeDataFile("A.DAT", 1);
  MakeDataFile("KEEP.DAT", 1);
  // On POSIX systems removing a file depends on the directory's permissions, not the file's, so
  // the refusal has to come from a check of the file's own mode.
  ASSERT_EQ(chmod((tree_.work + "KEEP.DAT").c_str(), 0), 0);  // no write bit: read-only even for root
  Keys({"Right", "Del", "Y", "Space", "Enter"});
  // Space ends the refusal notice and Enter takes the cell still selected. Had the list started
  // again, as after a real deletion, Enter would have returned A.DAT.
  EXPECT_EQ(FilePicker("*.DAT"), "KEEP.DAT");
  EXPECT_TRUE(testing::FileExists(tree_.work + "KEEP.DAT"));
  EXPECT_EQ(WindowRows(noticeWindow)[0], FirstLine(MessageText(kDeleteRefusedMessage)));
  EXPECT_EQ(WindowRows(noticeWindow)[1], "KEEP.DAT");
  chmod((tree_.work + "KEEP.DAT").c_str(), 0644);
}

TEST_F(FileDialogTest, NoMatchingFilesShowTheNoticeAndCancel) {
  MakeDataFile("A.DAT", 1);
  Keys({"Enter", "Esc"});  // Enter does not end the notice
  EXPECT_EQ(FilePicker("*.XYZ"), "");
  EXPECT_TRUE(escPressed);
  // KeysExhausted() tells of a read after the last pushed key, not of an empty queue. False
  // therefore means that Esc ended the notice and nothing asked for another key.
  EXPECT_FALSE(ht::KeysExhausted());
  EXPECT_EQ(WindowRows(mainWindows.fileList)[0], kNoFilesText);
}

TEST_F(FileDialogTest, LowerCaseNamesFromADosFloppyAreListedAndLoaded) {
  MakeDataFile("radio2.dat", 2);
  MakeDataFile("radio1.dat", 1);
  Keys({"F3", "Right", "Enter"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 2);
  EXPECT_FALSE(ht::KeysExhausted()) << "no notice waited for a key";
  // A name picked from the list keeps the case it has on disk.
  EXPECT_EQ(config.rememberedMask, "radio2.dat");
}

// A host name with a blank is listed, chosen and loaded whole.
TEST_F(FileDialogTest, ANameWithABlankIsLoadedWhole) {
  // A blank sorts before a dot, so this file comes ahead of MY.DAT and Enter picks it. The
  // different marks show which of the two was loaded.
  MakeDataFile("MY RADIO.DAT", 5);
  MakeDataFile("MY.DAT", 6);
  Keys({"F3", "Enter"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 5);
  EXPECT_FALSE(ht::KeysExhausted()) << "no notice waited for a key";
  EXPECT_EQ(config.rememberedMask, "MY RADIO.DAT");
}

// F3 inside the name entry replaces it by "*.DAT" and opens the picker.
TEST_F(FileDialogTest, F3InsideTheEntryOpensThePicker) {
  MakeDataFile("ONE.DAT", 7);
  // A mask that matches nothing here, so the picker can only find ONE.DAT through the mask F3 puts
  // in. DataMask() still gives this text afterwards: neither that mask nor the picked name reaches
  // it.
  config.rememberedMask = "OTHER.TXT";
  Keys({"F3", "Enter"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 7);
  EXPECT_FALSE(ht::KeysExhausted()) << "no notice waited for a key";
  EXPECT_EQ(imageState.workHeader[10], 7) << "channel 0 of the loaded image is in the editor";
  EXPECT_EQ(config.rememberedMask, "ONE.DAT");
  EXPECT_EQ(DataMask(), "OTHER.TXT") << "the configuration keeps the text the entry ended with";
}

TEST_F(FileDialogTest, TypedNameWithoutStarLoadsDirectlyAndIsRemembered) {
  MakeDataFile("RADIO7.DAT", 9);
  MakeDataFile("OTHER.DAT", 1);
  // Cleared so that the true expected below can only come from this load.
  config.configChanged = false;
  // Typed text replaces the preset mask instead of being added to it, and a name typed in lower
  // case is remembered in capitals.
  ht::PushText("radio7.dat");
  Keys({"Enter"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 9);
  EXPECT_FALSE(ht::KeysExhausted()) << "no notice waited for a key";
  EXPECT_EQ(config.rememberedMask, "RADIO7.DAT");
  EXPECT_EQ(DataMask(), "RADIO7.DAT");
  EXPECT_TRUE(config.configChanged);
  EXPECT_FALSE(mainWindows.fileList->shown);
}

TEST_F(FileDialogTest, EscLoadsNothingButTheEditorStartsAgainAtChannel0) {
  MakeDataFile("RADIO.DAT", 9);
  ASSERT_EQ(LoadDataFile("RADIO.DAT"), 0);
  // LoadChannel() fills the working copies and currentChannel names where the command stores them
  // back, so the two must agree.
  LoadChannel(2);
  imageState.currentChannel = 2;
  imageState.workHeader[10] = 99;  // an edit the command stores first
  // Storing and packing before the snapshot puts the header edit into it. The label changed
  // afterwards is then the one difference the command's own store should make.
  StoreChannel(2);
  PackFrequencies(0);
  auto before = imageState.image;
  imageState.workChannel[1] = 0x42;  // channel 2's label, edited
  Keys({"Esc"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 99);
  EXPECT_EQ(imageState.image[ChannelOffset(2) + 1], 0x42) << "the edit was stored before the dialog";
  // Takes back that one expected byte so the whole image can be compared at once.
  imageState.image[ChannelOffset(2) + 1] = before[static_cast<size_t>(ChannelOffset(2) + 1)];
  EXPECT_EQ(imageState.image, before) << "nothing loaded";
  EXPECT_EQ(imageState.currentChannel, 0);
  EXPECT_TRUE(std::equal(imageState.workChannel.begin(), imageState.workChannel.end(),
                         imageState.image.begin() + ChannelOffset(0)))
      << "channel 0 is in the editor";
  EXPECT_FALSE(mainWindows.fileName->shown);
}

// Frequencies that cannot be coded live only in the frequency table; a
// load that is cancelled, or refused, must not decode them from the
// image's older bytes. A file that does load replaces them, as always.
TEST_F(FileDialogTest, FrequenciesThatCannotBeCodedOutliveALoadThatLoadsNothing) {
  // Loaded afresh at the start of each case, so a case does not inherit the frequencies the one
  // before it left.
  MakeDataFile("RADIO.DAT", 9);
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    bool loads;
  };
  const Case cases[] = {
      {"cancelled", {"Esc"}, false},
      {"refused", {"Enter", "Space"}, false},  // no such file: its notice waits for a key
      {"loaded", {"Enter"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    escPressed = false;  // as the editor clears it before each field
    ASSERT_EQ(LoadDataFile("RADIO.DAT"), 0);
    BandAfterLoad();
    ASSERT_GE(ChannelCount(), 2);
    // The limits used below come from row 1 of the band table, so that band has to be the current
    // one.
    SelectBand(1);
    const BandRecord& band = bandTable.rows[1];
    // The two ends of the band lie more steps apart than an offset holds.
    const FrequencyPair far[2] = {{{band.value[0], band.value[0]}}, {{band.value[1], band.value[1]}}};
    // Channel 1 goes straight into the table. Channel 0 goes into the working pair, because the
    // command stores that pair over table entry 0 before the dialog opens.
    imageState.frequencies[1] = far[1];
    imageState.workPair = far[0];  // channel 0, in the editor: stored first
    auto frequenciesBefore = imageState.frequencies;
    frequenciesBefore[0] = far[0];
    // The table gets channel 0's pair now as well, so the packing check below sees both ends of
    // the band. A result other than 0 means the frequencies could not be coded.
    imageState.frequencies[0] = far[0];
    ASSERT_NE(PackFrequencies(0), 0) << "the fixture must not be codable";
    auto imageBefore = imageState.image;
    if (!c.loads) {
      // Only the refused case has more than one key. The cancelled case types nothing and leaves
      // with Esc.
      if (c.keys.size() > 1) ht::PushText("NONE.DAT");
    } else {
      ht::PushText("RADIO.DAT");
    }
    for (const char* key : c.keys) Keys({key});
    LoadCommand();
    if (c.loads) {
      // Channel 1 is enough to show the replacement; the checks after this branch apply only when
      // nothing was loaded.
      EXPECT_NE(imageState.frequencies[1].slot[0], far[1].slot[0]) << "the file's frequencies replace them";
      continue;
    }
    EXPECT_EQ(imageState.image, imageBefore) << "nothing loaded";
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(imageState.frequencies[static_cast<size_t>(i)].slot[0], frequenciesBefore[static_cast<size_t>(i)].slot[0]) << i;
      EXPECT_EQ(imageState.frequencies[static_cast<size_t>(i)].slot[1], frequenciesBefore[static_cast<size_t>(i)].slot[1]) << i;
    }
    EXPECT_EQ(imageState.currentChannel, 0);
    // Going back to channel 0 reloads the working pair from the table, so a table decoded from the
    // image would show up here too.
    EXPECT_EQ(imageState.workPair.slot[0], far[0].slot[0]) << "channel 0 is in the editor with its frequency";
    EXPECT_EQ(bandState.currentBand, 1) << "the band stays";
  }
}

TEST_F(FileDialogTest, SaveReplacesAnExistingFileWithLPlusTwoBytes) {
  // Longer than the new content is meant to be, so a write that left the old tail in place would
  // be caught by the size.
  testing::WriteBytes(tree_.work + "KEPT.DAT", std::vector<uint8_t>(3000, 0x55));
  NewImage();
  ht::PushText("KEPT.DAT");
  Keys({"Enter"});
  SaveFileDialog();
  // The two extra bytes are the check word after the image.
  EXPECT_EQ(testing::ReadBytes(tree_.work + "KEPT.DAT").size(), static_cast<size_t>(ImageLength() + 2));
  EXPECT_EQ(config.rememberedMask, "KEPT.DAT");
  EXPECT_FALSE(noticeWindow->shown);
  EXPECT_TRUE(ht::KeysExhausted() == false) << "a successful save waits for no key";
}

TEST_F(FileDialogTest, FailedSavesSayWhy) {
  // An empty preset makes Enter end the entry with no name at all, which has a message of its own.
  config.rememberedMask = "";
  Keys({"Enter", "Space"});
  SaveFileDialog();
  EXPECT_EQ(WindowRows(noticeWindow)[0], MessageText(kNoSaveNameMessage));
  // A star is not expanded when saving; the text is taken as a name and the save fails.
  ht::PushText("A*");
  Keys({"Enter", "Space"});
  SaveFileDialog();
  EXPECT_EQ(WindowRows(noticeWindow)[0], FirstLine(MessageText(kSaveFailedMessage)));
  EXPECT_EQ(WindowRows(noticeWindow)[1], "A*") << "the name on a line of its own, so a long one fits";
  EXPECT_FALSE(ht::KeysExhausted()) << "each notice waited for its key";
}

// Each failure names the file and the problem; the image stays.
TEST_F(FileDialogTest, LoadFailuresNameTheFileAndTheProblem) {
  std::vector<uint8_t> good = testing::ReadBytes(Fixture());
  // The fixture without its last two bytes, the check word, so the file ends just short of what
  // its contents call for.
  testing::WriteBytes(tree_.work + "SHORT.DAT", std::vector<uint8_t>(good.begin(), good.end() - 2));
  testing::WriteBytes(tree_.work + "LONG.DAT", std::vector<uint8_t>(9000, 0));
  struct Case {
    const char* name;
    int reason;
  } cases[] = {
      {"NONE.DAT", kLoadNotFoundMessage},
      {"NODIR\\A.DAT", kLoadNoFolderMessage},
      {"SHORT.DAT", kLoadTooShortMessage},
      {"LONG.DAT", kLoadTooLongMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewImage();
    auto before = imageState.image;
    ht::PushText(c.name);
    Keys({"Enter", "Space"});
    // Called directly, not through LoadCommand(), so no store of the working copies comes before
    // the comparison with the image.
    FileDialog(true);
    EXPECT_EQ(imageState.image, before);
    std::vector<std::string> rows = WindowRows(noticeWindow);
    EXPECT_EQ(rows[0], "The file " + std::string(c.name));
    EXPECT_EQ(rows[1], "could not be loaded.");
    EXPECT_EQ(rows[2], FirstLine(MessageText(c.reason)));
    // Without this, a missing message text and a blank notice row would compare equal and the
    // check above would pass.
    EXPECT_FALSE(rows[2].empty());
  }
}

TEST_F(FileDialogTest, DamagedFileLoadsWithANotice) {
  std::vector<uint8_t> bytes = testing::ReadBytes(Fixture());
  // One bit is flipped and the check word left as it was, so the length is right and only the
  // check fails.
  bytes[40] ^= 1;
  testing::WriteBytes(tree_.work + "HURT.DAT", bytes);
  ht::PushText("HURT.DAT");
  Keys({"Enter", "Space"});
  FileDialog(true);
  // The damaged data is still taken over byte for byte, check word included; the notice only
  // warns.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), imageState.image.begin()));
  EXPECT_EQ(WindowRows(noticeWindow)[0], FirstLine(MessageText(kLoadDamagedMessage)));
}

// A mask for another directory: the file picked there is the one loaded,
// and the one deleted, even when the current directory has one of the
// same name.
TEST_F(FileDialogTest, AnotherDirectoryIsCarriedIntoTheChosenName) {
  // The same name in two directories, told apart by the marks 5 and 6 and by case on disk. "SUB"
  // as typed has to find "sub".
  MakeDataFile("sub/x.dat", 5);
  MakeDataFile("X.DAT", 6);
  ht::PushText("SUB\\*.DAT");
  Keys({"Enter", "Enter"});
  LoadCommand();
  EXPECT_EQ(imageState.image[10], 5);
  EXPECT_FALSE(ht::KeysExhausted());
  // The directory stays as it was typed, while the file name is the one found on disk.
  EXPECT_EQ(config.rememberedMask, "SUB\\x.dat");

  Keys({"Del", "Y", "Esc"});  // then the directory is empty: the no-files notice
  // A directory name alone stands for the files in it, so no star is needed.
  EXPECT_EQ(FilePicker("SUB"), "");
  EXPECT_FALSE(testing::FileExists(tree_.work + "sub/x.dat"));
  EXPECT_TRUE(testing::FileExists(tree_.work + "X.DAT"));
}

TEST_F(FileDialogTest, TheListingStopsAt512Files) {
  // Eight files more than the limit. Their single byte is no valid image, which does not matter
  // because listing does not depend on the contents.
  for (int i = 0; i < 520; ++i) testing::WriteBytes(tree_.work + "F" + std::to_string(i) + ".DAT", {0});
  FileListing listing = ListFiles("*.DAT");
  EXPECT_EQ(listing.files.size(), 512u);
  // The order is that of text, not of numbers: F10.DAT comes before F2.DAT. Which eight files are
  // left out is not checked.
  EXPECT_TRUE(std::is_sorted(listing.files.begin(), listing.files.end(),
                             [](const ListedFile& a, const ListedFile& b) { return a.text < b.text; }));
}

TEST_F(FileDialogTest, MasksAreNormalisedToAFullPath) {
  // This directory makes "DATA" mean a place to look in, with its name as on disk, whereas "ABC"
  // names no directory and is completed as a file mask.
  fs::create_directories(tree_.work + "data");
  std::string here = pc::FExpand(".");
  // Adds the separator only when it is absent, so the expected paths do not get a double slash.
  if (here.back() != '/') here += '/';
  struct Case {
    const char* mask;
    std::string path;
  } cases[] = {
      {"", here + "*.*"},
      {"*.DAT", here + "*.DAT"},
      {".\\*.DAT", here + "*.DAT"},
      {"ABC", here + "ABC.*"},
      {"X.", here + "X.*"},
      {"DATA", here + "data/*.*"},
      {"DATA\\", here + "data/*.*"},
      {"DATA\\.DAT", here + "data/*.DAT"},
  };
  // A missing name part becomes "*" and a missing or empty extension ".*", so ".DAT" turns into
  // "*.DAT" and "X." into "X.*". Backslashes come out as slashes.
  for (const Case& c : cases) EXPECT_EQ(NormaliseMask(c.mask), c.path) << c.mask;
}

}  // namespace
}  // namespace kaltune
