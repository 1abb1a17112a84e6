// The sub-dialog runner driven as a person uses a dialog: the snapshot taken
// at open and restored on Cancel, the save into the user preference list on
// OK, refusals by the dialog, the Default and Help buttons, nested dialogs
// and the forwarders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/core_dialog.h"
#include "dialogs_test_support.h"
#include "support/strict_violations.h"

namespace {

using dialogstest::kTestSignature;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;

enum { kLevelID = 11, kSaveBoxID = 10, kOKID = 1, kCancelID = 2, kDefaultID = 3, kHelpID = 4 };
const UInt32 kValueCommand = TESSARO_FOURCC('v', 'a', 'l', 'u');
const UInt32 kSaveCommand = TESSARO_FOURCC('s', 'a', 'v', 'e');
#define kLevelKey CFSTR("TestLevel")
#define kSaveKey CFSTR("TestSaveSettings")

// A dialog as the panels write them: the level changes the dialog's data at
// once, the save box decides whether OK puts the level into the user list.
struct TestDialog {
  SInt32 level = 1;
  bool save = false;
  std::vector<std::string> log;
  int refuseOK = 0;     // OnOK refusals left
  int refuseClose = 0;  // Close refusals left
  CoreDialog *inner = nullptr;  // opened from OnOK when set
  PMPrintSession session = nullptr;
  OSStatus innerResult = 1;
  SInt16 innerEndState = -1;
  WindowRef window = nullptr;  // while open
};

TestDialog *T(void *data) { return static_cast<TestDialog *>(data); }

ControlRef Control(WindowRef window, SInt32 id) {
  ControlID cid = {kTestSignature, id};
  ControlRef c = nullptr;
  GetControlByID(window, &cid, &c);
  return c;
}

OSStatus ControlCommands(EventHandlerCallRef, EventRef event, void *user) {
  HICommand command = {};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                    &command);
  TestDialog *t = T(user);
  WindowRef window = t->window;
  if (command.commandID == kValueCommand || command.commandID == kSaveCommand) {
    if (command.commandID == kValueCommand) t->level = GetControl32BitValue(Control(window, kLevelID));
    else t->save = GetControl32BitValue(Control(window, kSaveBoxID)) != 0;
    return 0;
  }
  return eventNotHandledErr;
}

OSStatus CreateData(void **data, PMPrintSession session) {
  auto *t = new TestDialog;
  t->session = session;
  *data = t;
  return 0;
}
OSStatus DeleteData(void *data) {
  delete T(data);
  return 0;
}
OSStatus Open(void *data, WindowRef window, SInt32 arg) {
  TestDialog *t = T(data);
  t->log.push_back("open " + std::to_string(arg));
  if (arg != 0) return arg;  // the tests' way of asking for a refusal
  t->window = window;
  SetControl32BitValue(Control(window, kLevelID), t->level);
  if (ControlRef box = Control(window, kSaveBoxID)) SetControl32BitValue(box, t->save ? 1 : 0);
  static const EventTypeSpec commands[] = {{kEventClassCommand, kEventCommandProcess}};
  InstallWindowEventHandler(window, ControlCommands, 1, commands, t, nullptr);
  return 0;
}
OSStatus Close(void *data, WindowRef) {
  TestDialog *t = T(data);
  t->log.push_back("close");
  if (t->refuseClose > 0) {
    --t->refuseClose;
    return 1;
  }
  return 0;
}
OSStatus OnOK(void *data, WindowRef) {
  TestDialog *t = T(data);
  t->log.push_back("ok");
  if (t->refuseOK > 0) {
    --t->refuseOK;
    return 1;
  }
  if (t->inner) {
    t->innerResult = CoreDialogOpenArgument(t->inner, 0, nullptr, t->session);
    t->innerEndState = t->inner->endState;
    t->log.push_back("inner done");
  }
  return 0;
}
void Reset(void *data, WindowRef window) {
  TestDialog *t = T(data);
  t->log.push_back("reset");
  t->level = 1;
  SetControl32BitValue(Control(window, kLevelID), 1);
}
void Help(void *data, WindowRef) { T(data)->log.push_back("help"); }
OSStatus SaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  TestDialog *t = T(data);
  t->log.push_back("save " + std::to_string(kind));
  CFNumberRef level = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &t->level);
  if (kind == 1) {
    CFDictionarySetValue(dict, kLevelKey, level);
  } else if (kind == 2) {
    CFDictionarySetValue(dict, kSaveKey, t->save ? kCFBooleanTrue : kCFBooleanFalse);
    if (t->save) CFDictionarySetValue(dict, kLevelKey, level);
  }
  CFRelease(level);
  return 0;
}
OSStatus LoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  TestDialog *t = T(data);
  t->log.push_back("load " + std::to_string(kind));
  CFTypeRef v = CFDictionaryGetValue(dict, kLevelKey);
  if (v && CFGetTypeID(v) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &t->level);
  if (window) SetControl32BitValue(Control(window, kLevelID), t->level);
  return 0;
}
OSStatus GetTitle(void *, CFStringRef *title) {
  *title = CFSTR("Test");
  return 0;
}
OSStatus GetSummary(void *, CFMutableArrayRef titles, CFMutableArrayRef, SInt32 mode) {
  CFArrayAppendValue(titles, mode == 1 ? CFSTR("tree") : CFSTR("pane"));
  return 7;
}
Boolean IsSaved(void *data) { return T(data)->save; }

const DialogCallbackTable kTable = {CreateData, DeleteData, Open,     Close,    nullptr,
                                    OnOK,       Reset,      Help,     SaveData, LoadData,
                                    GetTitle,   GetSummary, IsSaved,  nullptr};
// Only data: every other slot empty.
const DialogCallbackTable kDataOnly = {CreateData, DeleteData, nullptr, nullptr, nullptr,
                                       nullptr,    nullptr,    nullptr, nullptr, nullptr,
                                       nullptr,    nullptr,    nullptr, nullptr};

class SubDialog : public dialogstest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    dialog_ = Make(CFSTR("Outer"), &kTable);
  }
  void TearDown() override {
    for (CoreDialog *d : made_) EXPECT_EQ(CoreDialogDeleteData(d), 0);
    Machine::TearDown();
  }
  CoreDialog *Make(CFStringRef window, const DialogCallbackTable *table) {
    CoreDialog *d = nullptr;
    EXPECT_EQ(CoreDialogCreateDataArgument(&d, 1, CFSTR("DialogsTest"), window, table, session_), 0);
    if (d) made_.push_back(d);
    return d;
  }
  TestDialog *Data(CoreDialog *d = nullptr) { return T((d ? d : dialog_)->data); }
  OSStatus Run(CoreDialog *d = nullptr, SInt32 arg = 0, CFStringRef title = nullptr) {
    return CoreDialogOpenArgument(d ? d : dialog_, arg, title, session_);
  }
  // The user list's level, or -1; its save switch (-1 when absent).
  void UserList(SInt32 *level, int *save) {
    *level = -1;
    *save = -1;
    CFDictionaryRef list = ReadUserList();
    if (!list) return;
    CFTypeRef v = CFDictionaryGetValue(list, kLevelKey);
    if (v && CFGetTypeID(v) == CFNumberGetTypeID())
      CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, level);
    CFTypeRef s = CFDictionaryGetValue(list, kSaveKey);
    if (s == kCFBooleanTrue) *save = 1;
    if (s == kCFBooleanFalse) *save = 0;
    CFRelease(list);
  }

  CoreDialog *dialog_ = nullptr;
  std::vector<CoreDialog *> made_;
};

// The user changes the level, perhaps ticks the save box, and leaves with OK
// or Cancel. Cancel gives the dialog back its snapshot and writes nothing;
// OK saves into the user list, whose level is there only with the box ticked.
TEST_F(SubDialog, CancelRestoresTheSnapshotAndOKSavesByTheSaveBox) {
  struct Case {
    const char *name;
    bool tickSave;
    SInt32 button;
    SInt32 endState;
    SInt32 levelAfter;   // the dialog's level after it closed
    SInt32 listLevel;    // in the user list, -1 none
    int listSave;        // the save switch in the user list, -1 no list
    std::vector<std::string> log;
  } cases[] = {
      {"cancel", false, kCancelID, kCoreDialogEndCancel, 1, -1, -1,
       {"open 0", "save 1", "close", "load 1"}},
      {"cancel with box", true, kCancelID, kCoreDialogEndCancel, 1, -1, -1,
       {"open 0", "save 1", "close", "load 1"}},
      {"ok without box", false, kOKID, kCoreDialogEndOK, 3, -1, 0,
       {"open 0", "save 1", "ok", "close", "save 2"}},
      {"ok with box", true, kOKID, kCoreDialogEndOK, 3, 3, 1,
       {"open 0", "save 1", "ok", "close", "save 2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(UserListPath().c_str());
    Data()->level = 1;
    Data()->save = false;
    Data()->log.clear();
    {
      ScriptedUser user;
      user.AnswerWindow("Outer", [&](Window w) {
        w.Signature(kTestSignature);
        EXPECT_TRUE(CoreDialogIsOpen(dialog_));
        EXPECT_EQ(dialog_->endState, kCoreDialogEndOpen);
        w.Choose(kLevelID, 3);
        if (c.tickSave) w.SetChecked(kSaveBoxID, true);
        w.Press(c.button);
      });
      EXPECT_EQ(Run(), 0);
    }
    EXPECT_FALSE(CoreDialogIsOpen(dialog_));
    EXPECT_EQ(dialog_->window, nullptr);
    EXPECT_EQ(dialog_->snapshot, nullptr);
    EXPECT_EQ(dialog_->endState, c.endState);
    EXPECT_EQ(Data()->level, c.levelAfter);
    EXPECT_EQ(Data()->log, c.log);
    SInt32 level;
    int save;
    UserList(&level, &save);
    EXPECT_EQ(level, c.listLevel);
    EXPECT_EQ(save, c.listSave);
    EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);  // the print dialog only
  }
}

// OK writes the user list (with the panel's stamp) even when the dialog has
// no SaveData of its own; settings already in the list stay.
TEST_F(SubDialog, OKWritesTheUserListWithoutSaveData) {
  WriteUserList("<key>Other</key><string>kept</string>");
  CoreDialog *d = Make(CFSTR("Outer"), &kDataOnly);
  ScriptedUser user;
  user.AnswerWindow("Outer", [](Window w) { w.Signature(kTestSignature).Press(kOKID); });
  EXPECT_EQ(Run(d), 0);
  EXPECT_EQ(d->endState, kCoreDialogEndOK);
  CFDictionaryRef list = ReadUserList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(list, CFSTR("Other"))), "kept");
  EXPECT_NE(CFDictionaryGetValue(list, CFSTR("LastUpdated.Fixture")), nullptr);
  CFRelease(list);
}

// The dialog's Open slot may accept without showing (10001) or refuse: the
// window is never shown, nothing is saved, and its answer is returned.
TEST_F(SubDialog, OpenRefusedOrAcceptedWithoutShowing) {
  struct Case {
    SInt32 arg;
    OSStatus result;
    SInt16 endState;
  } cases[] = {{kCoreDialogAcceptWithoutShowing, kCoreDialogAcceptWithoutShowing, kCoreDialogEndOK},
               {-50, -50, kCoreDialogEndOpen}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    Data()->log.clear();
    dialog_->endState = kCoreDialogEndCancel;
    ScriptedUser user;
    EXPECT_EQ(Run(nullptr, c.arg), c.result);
    EXPECT_EQ(dialog_->endState, c.endState);
    EXPECT_EQ(dialog_->window, nullptr);
    EXPECT_TRUE(user.WindowsSeen().empty());
    EXPECT_EQ(Data()->log, std::vector<std::string>{"open " + std::to_string(c.arg)});
    EXPECT_EQ(ReadUserList(), nullptr);
    EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);
  }
}

// Default resets and Help answers but both leave the dialog open with their
// end state; a refused OK or Close keeps it open too. The Cancel that ends it
// still restores the snapshot of the open.
TEST_F(SubDialog, ButtonsThatKeepTheDialogOpen) {
  Data()->refuseOK = 1;
  Data()->refuseClose = 1;
  ScriptedUser user;
  user.AnswerWindow("Outer", [&](Window w) {
    w.Signature(kTestSignature);
    w.Choose(kLevelID, 2);
    w.Press(kDefaultID);
    EXPECT_EQ(dialog_->endState, kCoreDialogEndDefault);
    EXPECT_EQ(w.Value(kLevelID), 1);
    w.Press(kHelpID);
    EXPECT_EQ(dialog_->endState, kCoreDialogEndHelp);
    w.Choose(kLevelID, 3);
    w.Press(kOKID);  // refused by OnOK
    EXPECT_TRUE(CoreDialogIsOpen(dialog_));
    EXPECT_EQ(dialog_->endState, kCoreDialogEndOK);
    w.Press(kOKID);  // OnOK agrees, Close refuses
    EXPECT_TRUE(CoreDialogIsOpen(dialog_));
    w.Press(kCancelID);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dialog_->endState, kCoreDialogEndCancel);
  EXPECT_EQ(Data()->level, 1);
  EXPECT_EQ(Data()->log, (std::vector<std::string>{"open 0", "save 1", "reset", "help", "ok", "ok",
                                                   "close", "close", "load 1"}));
  EXPECT_EQ(ReadUserList(), nullptr);
}

// A dialog window taken away from outside ends the loop without a close:
// the runner closes it as Cancel, so the dialog's settings are restored and
// nothing is written.
TEST_F(SubDialog, WindowDisposedFromOutside) {
  ScriptedUser user;
  tessaro::testsupport::StrictViolationLog reports;  // disposing inside the loop is reported
  user.AnswerWindow("Outer", [&](Window w) {
    w.Signature(kTestSignature).Choose(kLevelID, 3);
    DisposeWindow(w.ref());
  });
  EXPECT_EQ(Run(), userCanceledErr);
  EXPECT_TRUE(reports.Saw("DisposeWindow"));
  EXPECT_FALSE(CoreDialogIsOpen(dialog_));
  EXPECT_EQ(dialog_->endState, kCoreDialogEndCancel);
  EXPECT_EQ(dialog_->snapshot, nullptr);
  EXPECT_EQ(Data()->level, 1);
  EXPECT_EQ(ReadUserList(), nullptr);
}

// A dialog opened from inside another runs its own modal loop on top; each
// closes by its own end state, the outer one after the inner has returned.
// Opening a dialog that is already open does nothing.
TEST_F(SubDialog, NestedDialogs) {
  CoreDialog *inner = Make(CFSTR("Inner"), &kTable);
  Data()->inner = inner;
  Data(inner)->level = 2;
  ScriptedUser user;
  user.AnswerWindow("Outer", [&](Window w) {
    w.Signature(kTestSignature);
    EXPECT_EQ(Run(), 0);  // already open: nothing happens
    EXPECT_EQ(TessaroGetModalDepth(), 1u);
    CFStringRef title = nullptr;
    CopyWindowTitleAsCFString(w.ref(), &title);
    EXPECT_EQ(tessaro::ToUTF8(title), "Titled");
    if (title) CFRelease(title);
    w.SetChecked(kSaveBoxID, true);
    w.Choose(kLevelID, 3);
    w.Press(kOKID);
  });
  user.AnswerWindow("Inner", [&](Window w) {
    w.Signature(kTestSignature);
    EXPECT_EQ(TessaroGetModalDepth(), 2u);
    EXPECT_TRUE(CoreDialogIsOpen(dialog_));
    w.Choose(kLevelID, 1);
    w.Press(kCancelID);
  });
  EXPECT_EQ(Run(nullptr, 0, CFSTR("Titled")), 0);
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"Outer", "Inner"}));
  EXPECT_EQ(Data()->innerResult, 0);
  EXPECT_EQ(Data()->innerEndState, kCoreDialogEndCancel);
  EXPECT_EQ(Data(inner)->level, 2);  // restored by its own Cancel
  EXPECT_EQ(Data(inner)->log, (std::vector<std::string>{"open 0", "save 1", "close", "load 1"}));
  EXPECT_EQ(Data()->log,
            (std::vector<std::string>{"open 0", "save 1", "ok", "inner done", "close", "save 2"}));
  EXPECT_EQ(dialog_->endState, kCoreDialogEndOK);
  SInt32 level;
  int save;
  UserList(&level, &save);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(save, 1);
  EXPECT_EQ(TessaroGetModalDepth(), 0u);
}

// The forwarders call the dialog's slots with the closed dialog's NULL
// window, give the fixed answers of empty slots, and refuse NULL records.
TEST_F(SubDialog, ForwardersAndArguments) {
  CoreDialog *empty = Make(CFSTR("Outer"), &kDataOnly);
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFMutableArrayRef titles = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFStringRef title = nullptr;

  Data()->level = 2;
  EXPECT_EQ(CoreDialogSaveData(dialog_, dict, 1), 0);
  Data()->level = 3;
  EXPECT_EQ(CoreDialogLoadData(dialog_, dict, 1), 0);
  EXPECT_EQ(Data()->level, 2);
  EXPECT_EQ(CoreDialogGetTitle(dialog_, &title), 0);
  EXPECT_EQ(tessaro::ToUTF8(title), "Test");
  EXPECT_EQ(CoreDialogGetSummary(dialog_, titles, titles, 1), 7);
  EXPECT_EQ(tessaro::ToUTF8(CFArrayGetValueAtIndex(titles, 0)), "tree");
  Data()->save = true;
  EXPECT_TRUE(CoreDialogIsSaved(dialog_));

  EXPECT_EQ(CoreDialogSaveData(empty, dict, 2), 0);
  EXPECT_EQ(CoreDialogLoadData(empty, dict, 2), 0);
  EXPECT_EQ(CoreDialogGetTitle(empty, &title), -1);
  EXPECT_EQ(CoreDialogGetSummary(empty, titles, titles, 0), 0);
  EXPECT_FALSE(CoreDialogIsSaved(empty));

  EXPECT_EQ(CoreDialogSaveData(nullptr, dict, 1), paramErr);
  EXPECT_EQ(CoreDialogLoadData(nullptr, dict, 1), paramErr);
  EXPECT_EQ(CoreDialogGetTitle(nullptr, &title), paramErr);
  EXPECT_EQ(CoreDialogGetTitle(dialog_, nullptr), paramErr);
  EXPECT_EQ(CoreDialogGetSummary(nullptr, titles, titles, 0), paramErr);
  EXPECT_FALSE(CoreDialogIsSaved(nullptr));
  EXPECT_FALSE(CoreDialogIsOpen(nullptr));
  EXPECT_EQ(CoreDialogOpenArgument(nullptr, 0, nullptr, session_), paramErr);
  EXPECT_EQ(CoreDialogClose(nullptr), paramErr);
  EXPECT_EQ(CoreDialogDeleteData(nullptr), paramErr);

  CoreDialog *out = reinterpret_cast<CoreDialog *>(1);
  EXPECT_EQ(CoreDialogCreateDataArgument(&out, 1, nullptr, CFSTR("Outer"), &kTable, session_), paramErr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CoreDialogCreateDataArgument(&out, 1, CFSTR("DialogsTest"), nullptr, &kTable, session_),
            paramErr);
  EXPECT_EQ(CoreDialogCreateDataArgument(&out, 1, CFSTR("DialogsTest"), CFSTR("Outer"), nullptr,
                                         session_),
            paramErr);
  EXPECT_EQ(CoreDialogCreateDataArgument(nullptr, 1, CFSTR("DialogsTest"), CFSTR("Outer"), &kTable,
                                         session_),
            paramErr);

  // A window the nib does not have: the nib's error, nothing shown.
  CoreDialog *missing = Make(CFSTR("NoSuchWindow"), &kTable);
  ScriptedUser user;
  EXPECT_NE(Run(missing), 0);
  EXPECT_FALSE(CoreDialogIsOpen(missing));
  EXPECT_TRUE(Data(missing)->log.empty());

  CFRelease(dict);
  CFRelease(titles);
}

}  // namespace
