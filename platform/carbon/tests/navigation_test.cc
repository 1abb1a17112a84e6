// The Get File dialog as the profile manager uses it: a start folder set at
// the start event, one file chosen by a person (or Cancel), the reply's file
// reference, and the event procedure's messages in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "carbon.h"
#include "process_manager.h"
#include "scripted_user.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

// The event procedure's user data: the folder goes in, the rest comes out. It must outlive the
// dialog. The status starts at 1 so that a folder never set cannot pass for noErr.
struct Seen {
  std::string folder;  // set at kNavCBStart when not empty
  std::vector<NavEventCallbackMessage> messages;
  std::vector<NavUserAction> actions;
  OSStatus set_location = 1;  // the status of setting the folder
};

// Runs inside NavDialogRun and records each message before acting on it, so the order of the list
// is the order of arrival.
void EventProc(NavEventCallbackMessage message, NavCBRecPtr rec, void *user) {
  auto *seen = static_cast<Seen *>(user);
  seen->messages.push_back(message);
  if (message == kNavCBUserAction) seen->actions.push_back(rec->userAction);
  if (message == kNavCBStart && !seen->folder.empty()) {
    FSRef ref;
    // A failed ASSERT returns from this procedure only; the dialog and the test carry on.
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8 *>(seen->folder.c_str()), &ref, nullptr), noErr);
    AEDesc location;
    AECreateDesc(typeFSRef, &ref, sizeof ref, &location);
    // The status is stored, not checked, because one test expects the folder to be refused.
    seen->set_location = NavCustomControl(rec->context, kNavCtlSetLocation, &location);
    // The descriptor belongs to this procedure and is released whether or not the folder was
    // accepted.
    AEDisposeDesc(&location);
  }
}

// The dialog with the options the profile manager asks for.
NavDialogRef MakeDialog(Seen *seen) {
  NavDialogCreationOptions options;
  // EXPECT is used because ASSERT does not compile in a function that returns a value.
  EXPECT_EQ(NavGetDefaultDialogCreationOptions(&options), noErr);
  // Clearing the multiple-files flag is required: creation with the default flags is refused with
  // paramErr.
  options.optionFlags = (options.optionFlags & ~kNavAllowMultipleFiles) | kNavNoTypePopup | kNavAllowOpenPackages;
  options.windowTitle = CFSTR("Choose");
  options.actionButtonLabel = CFSTR("Choose");
  NavDialogRef dialog = nullptr;
  EXPECT_EQ(NavCreateGetFileDialog(&options, nullptr, NewNavEventUPP(EventProc), nullptr, nullptr, seen, &dialog),
            noErr);
  return dialog;
}

// Has three outcomes: "(no reply)" when there is none, an empty string when the reply is not
// exactly one convertible file, otherwise the path.
std::string ReplyPath(NavDialogRef dialog) {
  NavReplyRecord reply;
  if (NavDialogGetReply(dialog, &reply) != noErr) return "(no reply)";
  long n = 0;
  AECountItems(&reply.selection, &n);
  FSRef ref;
  DescType type = 0;
  Size size = 0;
  std::string path;
  // Descriptor lists count from 1, so index 1 is the sole item.
  if (n == 1 && AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, &type, &ref, sizeof ref, &size) == noErr) {
    UInt8 buf[1024];
    if (FSRefMakePath(&ref, buf, sizeof buf) == noErr) path = reinterpret_cast<const char *>(buf);
  }
  // Needed on every route after a successful fetch; the early return above has no reply to dispose
  // of.
  NavDisposeReply(&reply);
  return path;
}

struct NavFixture : ::testing::Test {
  void SetUp() override {
    folder = carbon_test::PrivateFolders::Root() + "/Profiles";
    // Succeeds as well when the folder is left from an earlier test.
    fs::create_directories(folder);
    file = folder + "/Office.icc";
    std::ofstream(file) << "icc";
  }
  std::string folder, file;
};

// The folder travels from Seen through the event procedure into the dialog, where the scripted
// chooser reads it back before it picks the file. The reply must then lead to that same file.
TEST_F(NavFixture, APersonChoosesAFileInTheStartFolder) {
  Seen seen;
  seen.folder = folder;
  NavDialogRef dialog = MakeDialog(&seen);
  tessaro::carbon::ScriptedUser user;
  std::string location, label;
  // The answer waits until NavDialogRun and writes into the locals above, which are therefore
  // compared only after it returns.
  user.AnswerFileChooser([&](tessaro::carbon::FileChooser chooser) {
    location = chooser.Location();
    label = chooser.ActionLabel();
    chooser.Choose(file);
  });
  ASSERT_EQ(NavDialogRun(dialog), noErr);
  EXPECT_EQ(seen.set_location, noErr);
  EXPECT_EQ(location, folder);
  EXPECT_EQ(label, "Choose");
  EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
  EXPECT_EQ(ReplyPath(dialog), file);
  // The new location is reported between the start and the user's action, and termination comes
  // last.
  EXPECT_EQ(seen.messages, (std::vector<NavEventCallbackMessage>{kNavCBStart, kNavCBNewLocation, kNavCBUserAction,
                                                                 kNavCBTerminate}));
  EXPECT_EQ(seen.actions, (std::vector<NavUserAction>{kNavUserActionOpen}));
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"Choose"}));
  NavDialogDispose(dialog);
}

TEST_F(NavFixture, CancelAndWhatAPersonCantChoose) {
  Seen seen;
  NavDialogRef dialog = MakeDialog(&seen);
  // Held by pointer so that it can be destroyed halfway through the test and replaced.
  auto user = std::make_unique<tessaro::carbon::ScriptedUser>();
  user->AnswerFileChooser([&](tessaro::carbon::FileChooser chooser) {
    EXPECT_EQ(chooser.Location(), "") << "no start folder was set";
    // These calls go to the dialog directly to see their status. A refused choice leaves it open,
    // so the Cancel below is still possible.
    EXPECT_EQ(TessaroNavChooseFile(chooser.ref(), (folder + "/missing.icc").c_str()), fnfErr);
    EXPECT_EQ(TessaroNavChooseFile(chooser.ref(), folder.c_str()), paramErr) << "a folder";
    chooser.Cancel();
  });
  ASSERT_EQ(NavDialogRun(dialog), noErr);
  EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
  NavReplyRecord reply;
  // After Cancel no reply is filled in, so none is disposed of.
  EXPECT_EQ(NavDialogGetReply(dialog, &reply), errAEDescNotFound);
  EXPECT_EQ(seen.actions, (std::vector<NavUserAction>{kNavUserActionCancel}));
  NavDialogDispose(dialog);

  // What the stand-in does not offer is refused at creation, not ignored.
  NavDialogCreationOptions options;
  // The options stay at their defaults, which allow several files.
  NavGetDefaultDialogCreationOptions(&options);
  NavDialogRef multi = nullptr;
  EXPECT_EQ(NavCreateGetFileDialog(&options, nullptr, nullptr, nullptr, nullptr, nullptr, &multi), paramErr)
      << "several files";
  EXPECT_EQ(multi, nullptr);
  // A start folder that is not a folder is refused.
  Seen bad;
  // The path exists, so making a reference to it succeeds, and the refusal comes from setting the
  // location. The dialog still runs until it is cancelled.
  bad.folder = file;
  NavDialogRef second = MakeDialog(&bad);
  // Must come before the next line: assigning alone would construct the new user while the old one
  // still exists.
  user.reset();  // one scripted user at a time
  user = std::make_unique<tessaro::carbon::ScriptedUser>();
  user->CancelFileChooser();
  EXPECT_EQ(NavDialogRun(second), noErr);
  EXPECT_EQ(bad.set_location, paramErr);
  NavDialogDispose(second);
}

TEST(AEDescriptors, ListsHoldCopiesCountedFromOne) {
  AEDescList list;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
  SInt32 a = 7, b = 9;
  // Index 0 appends when putting, so 7 becomes item 1 and 9 item 2.
  EXPECT_EQ(AEPutPtr(&list, 0, typeSInt32, &a, sizeof a), noErr);
  EXPECT_EQ(AEPutPtr(&list, 0, typeSInt32, &b, sizeof b), noErr);
  long n = 0;
  AECountItems(&list, &n);
  EXPECT_EQ(n, 2);
  SInt32 got = 0;
  DescType type = 0;
  Size size = 0;
  EXPECT_EQ(AEGetNthPtr(&list, 2, typeSInt32, nullptr, &type, &got, sizeof got, &size), noErr);
  EXPECT_EQ(got, 9);
  EXPECT_EQ(size, Size(sizeof got));
  // With two items, 3 lies past the end; 0 is just as invalid for reading, although it is accepted
  // for putting.
  EXPECT_EQ(AEGetNthPtr(&list, 3, typeSInt32, nullptr, &type, &got, sizeof got, &size), errAEIllegalIndex);
  EXPECT_EQ(AEGetNthPtr(&list, 0, typeSInt32, nullptr, &type, &got, sizeof got, &size), errAEIllegalIndex);
  // Item 1 exists but is a number, so the error concerns the type and not the index.
  EXPECT_EQ(AEGetNthPtr(&list, 1, typeFSRef, nullptr, &type, &got, sizeof got, &size), errAECoercionFail);
  AEDisposeDesc(&list);
  // Disposing also clears the handle, leaving no stale pointer in the list.
  EXPECT_EQ(list.dataHandle, nullptr);
}

}  // namespace
