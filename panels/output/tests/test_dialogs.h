// Small dialogs built on the Output dialog pattern, for tests: a store-in-box
// style dialog with a name, a secret, a PPD-bound check box, the save and
// don't-show switches and OK, Cancel and Reset; and a stand-in for the
// print-time dialogs that only answers OK or Cancel.
#pragma once

#include <memory>
#include <string>

#include "appkit.h"
#include "output_dialog.h"
#include "rules/rule_tables.h"

namespace output_test {

using namespace appkit;

// Creates a button, sets its tag and title, and gives it to the window's content view, which owns
// it from then on. The returned pointer is borrowed and lives no longer than the view. Position
// and size are fixed except for y, so buttons given the same y overlap; the tests reach them by
// tag or pointer, not by place.
inline Button *AddButton(Window &w, int tag, const std::string &title, ButtonType type, double y) {
  auto b = std::make_unique<Button>(NSMakeRect(20, y, 160, 22), type);
  b->SetTag(tag);
  b->SetTitle(title);
  return w.ContentView()->Add(std::move(b));
}

// What the plug-in does for each view in use: attach it to the session, let
// it make its control table, and hand it the context.
inline void BringUp(TSView &view, TSSessionRef session, OutputPluginContext *context, CFStringRef kind = nullptr,
                    CFStringRef variant = nullptr) {
  view.Attach(session, nullptr, kind, variant, kPaneTypeSubWindow);
  // This step fills mCTLtableRef and, in TestDlg1M, mSubWindowData as well. Neither is set up by
  // the constructors below, so a dialog that skips BringUp has no control table to load or save
  // through.
  view.CMMakeCTLtable();
  view.CMInitialize(context);
}

// A complete dialog without a nib. The constructor builds the window, the control table ties tags
// to ticket keys, the summary and rule tables describe what is shown and greyed, and the protected
// overrides tell the base class which tags have special roles.
class TestDlg1M : public OutputSubWindow {
 public:
  // The save and don't-show switches are 7010 and 7011 here, while the tests on the bundle's own
  // box dialog use 7005 and 7006. In this class 7005 is the offset check box.
  enum { kName = 7002, kSecret = 7004, kOffset = 7005, kSave = 7010, kDontShow = 7011 };
  TextField *oNameEditText = nullptr;
  SecureTextField *oPasswordEditText = nullptr;
  Button *oOffsetCheckBox = nullptr, *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr;
  Button *oOKButton = nullptr, *oCancelButton = nullptr, *oResetButton = nullptr;

  TestDlg1M() {
    auto w = std::make_unique<Window>(NSMakeRect(0, 0, 360, 260), "Test");
    w->SetNibName("Test1M");
    auto name = std::make_unique<TextField>(NSMakeRect(20, 20, 200, 22));
    name->SetTag(kName), name->SetEditable(true);
    oNameEditText = w->ContentView()->Add(std::move(name));
    auto secret = std::make_unique<SecureTextField>(NSMakeRect(20, 50, 200, 22));
    secret->SetTag(kSecret);
    oPasswordEditText = w->ContentView()->Add(std::move(secret));
    oOffsetCheckBox = AddButton(*w, kOffset, "Offset", ButtonType::kSwitch, 80);
    oSaveConfigCheckBox = AddButton(*w, kSave, "Save settings", ButtonType::kSwitch, 110);
    oDoNotShowDialogCheckBox = AddButton(*w, kDontShow, "Do not show", ButtonType::kSwitch, 140);
    oOKButton = AddButton(*w, 7201, "OK", ButtonType::kPush, 200);
    oCancelButton = AddButton(*w, 7202, "Cancel", ButtonType::kPush, 200);
    oResetButton = AddButton(*w, 7204, "Reset", ButtonType::kPush, 230);
    // The returned pointer is dropped on purpose of the table: row 7203 there carries a null view,
    // so the help button can be found only by its tag.
    AddButton(*w, 7203, "?", ButtonType::kHelp, 230);
    // Comes last, because the controls above are all added through w.
    AdoptWindow(w);
  }

  void CMMakeCTLtable() override {
    // The push buttons have no key and therefore tie to no ticket value. The row with ID 0 ends
    // the table, so new rows belong above it.
    const CTLTableEntry table[] = {
        {kName, oNameEditText, 'eutx', CFSTR("BoxName")},
        {kSecret, oPasswordEditText, 'eutx', CFSTR("SecureKey")},
        {kOffset, oOffsetCheckBox, 'cbox', CFSTR("Offset")},
        {kSave, oSaveConfigCheckBox, 'cbox', CFSTR("BoxSaveConfig")},
        {kDontShow, oDoNotShowDialogCheckBox, 'cbox', CFSTR("BoxDoNotShowDialog")},
        {7201, oOKButton, 'push', nullptr},
        {7202, oCancelButton, 'push', nullptr},
        {7203, nullptr, 'rndb', nullptr},
        {7204, oResetButton, 'push', nullptr},
        {0, nullptr, 0, nullptr},
    };
    mCTLtableRef = SpInitControls(table, 7201, 7202);
    // Untyped pairs of a control and its key, in the order save switch, don't-show switch, name,
    // secret. The compiler cannot check a void pointer array, so a swapped entry would go
    // unnoticed until run time.
    void *words[8] = {oSaveConfigCheckBox, const_cast<__CFString *>(CFSTR("BoxSaveConfig")),
                      oDoNotShowDialogCheckBox, const_cast<__CFString *>(CFSTR("BoxDoNotShowDialog")),
                      oNameEditText, const_cast<__CFString *>(CFSTR("BoxName")),
                      oPasswordEditText, const_cast<__CFString *>(CFSTR("SecureKey"))};
    UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  }
  const _SummaryKeyTable *CMSummaryTable() override {
    // Static because the caller receives a pointer to it. The name and the secret are listed for
    // the summary, and the zero row ends the list.
    static const _SummaryKeyTable table[] = {
        {kName, CFSTR("BoxName"), false}, {kSecret, CFSTR("SecureKey"), false}, {0, nullptr, false}};
    return table;
  }
  // While the save box is off, the don't-show box is cleared and dimmed.
  const void *CMCstTableSOLID() override {
    // These tables point at one another and are returned by address, so all of them have to be
    // static.
    static const CSTFeature condition = {"BoxSaveConfig", "UnChecked", 0, IDENT_EQU};
    static const SInt32 expression[] = {IDENT_NONE};
    static const CSTOption grey = {O_OPE_GOUT, 0};
    // One condition and one option, matching the two counts of 1. When BoxSaveConfig is UnChecked,
    // BoxDoNotShowDialog is set to UnChecked and the option greys it. The MAIN_OPERATOR_MIN row
    // ends the list.
    static const CSTRule rules[] = {
        {M_OPE_VRCHG, 0, 1, &condition, 0, expression, {"BoxDoNotShowDialog", "UnChecked", 0, IDENT_EVENT},
         {"BoxDoNotShowDialog", "UnChecked", 0, IDENT_EVENT}, 1, &grey},
        {MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {"", "", 0, IDENT_NONE}, {"", "", 0, IDENT_NONE}, 0, nullptr},
    };
    return rules;
  }
  // Answers from the public flag below, so a test can turn the dialog into a popup without another
  // subclass.
  BOOL mIsPopup() override { return popup; }
  bool popup = false;

 protected:
  // Button tags are this block plus a fixed offset: 7000 + 201 is OK and 7000 + 202 is Cancel.
  // StandInDlg uses block 0, which makes them plain 201 and 202.
  int mBlock() const override { return 7000; }
  // Pairs each checked text field with the key it is stored under. The check boxes hold no text
  // and are left out.
  std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const override {
    return {{kName, CFSTR("BoxName")}, {kSecret, CFSTR("SecureKey")}};
  }
  int mSaveID() const override { return kSave; }
  int mDontShowID() const override { return kDontShow; }
};

// A print-time dialog stand-in: OK 201, Cancel 202 of block 0 (tags 201, 202),
// a don't-show switch 11; the window's nib name is its kind.
class StandInDlg : public OutputSubWindow {
 public:
  // The kind serves as both window title and nib name, so several of these dialogs can be told
  // apart by the one string.
  explicit StandInDlg(const std::string &kind) {
    auto w = std::make_unique<Window>(NSMakeRect(0, 0, 300, 120), kind);
    w->SetNibName(kind);
    ok = AddButton(*w, 201, "OK", ButtonType::kPush, 80);
    cancel = AddButton(*w, 202, "Cancel", ButtonType::kPush, 80);
    dontShow = AddButton(*w, 11, "Do not show", ButtonType::kSwitch, 40);
    AdoptWindow(w);
  }
  // The switch is tied to NameServerPopupDontShow whatever the kind, unless a subclass replaces
  // the table, as AdminDlg does. No save switch is declared, so the base class's own answer for
  // mSaveID applies.
  void CMMakeCTLtable() override {
    const CTLTableEntry table[] = {{201, ok, 'push', nullptr},
                                   {202, cancel, 'push', nullptr},
                                   {11, dontShow, 'cbox', CFSTR("NameServerPopupDontShow")},
                                   {0, nullptr, 0, nullptr}};
    mCTLtableRef = SpInitControls(table, 201, 202);
  }
  Button *ok = nullptr, *cancel = nullptr, *dontShow = nullptr;

 protected:
  int mBlock() const override { return 0; }
  int mDontShowID() const override { return 11; }
};

class PopupableStandIn : public StandInDlg, public TSPopupableDialog {
 public:
  // The answer is fixed at construction, so a test decides up front whether this dialog agrees to
  // pop up.
  explicit PopupableStandIn(const std::string &kind, bool answer) : StandInDlg(kind), answer_(answer) {}
  BOOL isDialogPopupable() override { return answer_ ? YES : NO; }

 private:
  bool answer_;
};

class NameServerStandIn : public StandInDlg, public TSAsPopupDialog {
 public:
  NameServerStandIn() : StandInDlg("NameServer") {}
  // Both hooks append to one string, which records their order as well as their number. A single
  // run through both leaves "before after ", including the final space.
  void beforeAsPopupDlg() override { calls += "before "; }
  void afterAsPopupDlg() override { calls += "after "; }
  std::string calls;
};

}  // namespace output_test
