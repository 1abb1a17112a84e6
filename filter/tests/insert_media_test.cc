/*
 * Compares the PostScript that the insert_media.h writers produce for covers, interleaves and body
 * pages with the exact text expected. Each row of one table names an option string, a writer and
 * its last argument; Capture parses the options, runs the writer into memory and returns the text.
 * The fixture first writes a small PPD file and opens it into the global gPpdFileT, which has to
 * be in place before the media type rows run and is closed again afterwards.
 */
#include "insert_media.h"

#include "filter_state.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Closing the stream has to come before reading data and size, which open_memstream only brings up
// to date on a flush or close. The text is copied before the buffer is freed; both the buffer and
// the parsed options belong to this function. An empty option string gives a count of 0.
std::string Capture(const std::string &optionText,
                    void (*write)(FILE *, int, cups_option_t *, int), int arg) {
  cups_option_t *options = nullptr;
  int count = cupsParseOptions(optionText.c_str(), 0, &options);
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  write(out, count, options, arg);
  fclose(out);
  std::string text(data, size);
  free(data);
  cupsFreeOptions(count, options);
  return text;
}

// These wrappers give the writers the single signature that Capture and the table expect.
void Position(FILE *out, int n, cups_option_t *o, int role) {
  WritePS_MediaPosition_BottomHalf(out, n, o, role);
}
void Type(FILE *out, int n, cups_option_t *o, int role) {
  WritePS_MediaType_InsertPage_BottomHalf(out, n, o, role);
}
void CoverDuplex(FILE *out, int n, cups_option_t *o, int kind) {
  WritePS_ModifyToCoverPageDuplex_BottomHalf(out, n, o, kind);
}
// This writer takes no role or kind, so the last argument is dropped and its rows pass 0.
void Restore(FILE *out, int n, cups_option_t *o, int) { WritePS_RestoreDuplex_BottomHalf(out, n, o); }

// Expected when no tray applies: its switch is off or absent, or the tray name is unknown.
const char kAuto[] = "<</ManualFeed false /TraySwitch true /MediaPosition null>>setpagedevice\n";

// The request takes effect only if the device lists position n. Inside, a stored orgTraySwitch is
// put back as TraySwitch; if there is none, pop pop removes the dictionary and key left on the
// stack, which would otherwise end up in the new dictionary.
std::string Conditional(const char *n) {
  return std::string("currentpagedevice /InputAttributes get ") + n +
         " known {\n<</ManualFeed false\n\tcurrentpagedevice /orgTraySwitch 2 copy known {\n"
         "\t\tget /TraySwitch exch\n\t}{\n\t\tpop pop\n\t}ifelse\n\t/MediaPosition " + n +
         ">>setpagedevice\n}if\n";
}

class InsertMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A queue whose tray group offers two media types.
    char dir[] = "/tmp/insert-media.XXXXXX";
    // mkdtemp replaces the X characters in place, so dir must be a writable array and is copied to
    // dir_ only afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ppdPath_ = dir_ + "/q.ppd";
    FILE *f = fopen(ppdPath_.c_str(), "w");
    // MediaType is offered in the Tray group. The percent sign in Thick is deliberate: it shows
    // whether a writer passes the code through as data or as a format string.
    fputs("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
          "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"Q.PPD\"\n"
          "*Manufacturer: \"T\"\n*Product: \"(T)\"\n*ModelName: \"T\"\n*ShortNickName: \"T\"\n"
          "*NickName: \"T\"\n*PSVersion: \"(3010.000) 0\"\n"
          "*OpenGroup: Tray/Tray\n*OpenUI *MediaType/Media: PickOne\n"
          "*OrderDependency: 30 AnySetup *MediaType\n*DefaultMediaType: Plain\n"
          "*MediaType Plain/Plain: \"<</MediaType (plain)>>setpagedevice\"\n"
          "*MediaType Thick/Thick: \"<</MediaType (thick%1)>>setpagedevice\"\n"
          "*CloseUI: *MediaType\n*CloseGroup: Tray\n",
          f);
    // Closing flushes the text to disk, so the parser below sees the whole file.
    fclose(f);
    gPpdFileT = ppdOpenFile(ppdPath_.c_str());
    ASSERT_NE(gPpdFileT, nullptr);
  }
  // Also runs after a failed SetUp, hence the null check. The pointer is cleared so that nothing
  // later uses the closed PPD, and the file goes first because rmdir removes only empty
  // directories.
  void TearDown() override {
    if (gPpdFileT != nullptr) ppdClose(gPpdFileT);
    gPpdFileT = nullptr;
    unlink(ppdPath_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, ppdPath_;
};

TEST_F(InsertMediaTest, RequestsForEachRole) {
  struct Case {
    const char *name;
    void (*write)(FILE *, int, cups_option_t *, int);
    std::string options;
    // Role for Position and Type (0 body, 1 front cover, 2 back cover, 3 separator, 4 interleave),
    // kind for CoverDuplex, ignored by Restore.
    int arg;
    std::string expected;
  };
  // Tray names and positions do not run in step: Tray1 to Tray5 give 3, 0, 1, 2 and 38. Switches
  // and tray names are given in mixed case on purpose, and an empty expected string means that
  // nothing at all may be written.
  const std::vector<Case> cases = {
      {"front cover tray in lower case", Position, "FrontCoverPage=True FrontCoverTray=tray5", 1,
       Conditional("38")},
      {"front cover switch off", Position, "FrontCoverPage=False FrontCoverTray=Tray5", 1, kAuto},
      {"interleave switch missing", Position, "OHPOpTray=Tray2", 4, kAuto},
      {"interleave tray", Position, "OHPInterleave=true OHPOpTray=Tray2", 4, Conditional("0")},
      {"back cover tray", Position, "BackCoverPage=TRUE BackCoverTray=Tray4", 2, Conditional("2")},
      {"body from manual feed", Position, "TSInputSlot=Manual", 0,
       "<</ManualFeed true /MediaPosition 3>>setpagedevice\n"},
      {"body tray", Position, "TSInputSlot=Tray1", 0, Conditional("3")},
      {"unknown tray", Position, "TSInputSlot=Tray9", 0, kAuto},
      {"separator role uses the body tray", Position, "TSInputSlot=Tray3", 3, Conditional("1")},
      {"back cover is plain whatever the job's media", Type, "MediaType=Thick", 2,
       "<</MediaType (plain)>>setpagedevice\n"},
      {"body media from the tray group, written as data", Type, "MediaType=Thick", 0,
       "<</MediaType (thick%1)>>setpagedevice\n"},
      {"media the tray group does not offer", Type, "MediaType=Glossy", 0, ""},
      {"body without media type", Type, "", 0, ""},
      {"single cover", CoverDuplex, "", 2,
       "<</Duplex false>>setpagedevice\n<</Tumble false>>setpagedevice\n"},
      {"double cover portrait", CoverDuplex, "", 3,
       "<</Duplex true>>setpagedevice\n<</Tumble false>>setpagedevice\n"},
      {"double cover landscape", CoverDuplex, "TSDocumentOrientation=2", 3,
       "<</Duplex true>>setpagedevice\n<</Tumble true>>setpagedevice\n"},
      {"blank cover", CoverDuplex, "", 1, ""},
      {"restore one-sided", Restore, "TSDuplex=Single", 0,
       "<</Duplex false>>setpagedevice\n<</Tumble false>>setpagedevice\n"},
      {"restore long edge", Restore, "TSDuplex=Double Binding=Long", 0,
       "<</Duplex true>>setpagedevice\n<</Tumble false>>setpagedevice\n"},
      {"restore short edge", Restore, "TSDuplex=Double Binding=Short", 0,
       "<</Duplex true>>setpagedevice\n<</Tumble true>>setpagedevice\n"},
      {"restore booklet", Restore, "TSDuplex=BookletL", 0,
       "<</Duplex true>>setpagedevice\n<</Tumble true>>setpagedevice\n"},
  };
  for (const Case &c : cases) {
    // Names the row in a failure message; the check below does not stop the loop, so the remaining
    // rows still run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Capture(c.options, c.write, c.arg), c.expected);
  }
}

}  // namespace
