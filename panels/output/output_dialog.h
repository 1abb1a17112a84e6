// The pattern every Output dialog follows: the family base with the shared
// instance variables, button dispatch and closing, the save gate, the
// preference questions, and the save and load of the dialog's switches and
// edit fields into the three containers.
#pragma once

#include <utility>
#include <vector>

#include "framework/ts_framework.h"
#include "output_plugin.h"

// Copies eight words (switch, key, switch, key, edit, key, edit, key) into the record.
void UtilOutput_SubWindowTypePW(SubWindowData *record, void *const words[8]);
// The check box := 1 exactly when container[key] is kCFBooleanTrue.
void UtilOutput_loadDictBoolean(TSDictionaryRef container, CFStringRef key, appkit::Button *checkBox);
// The field := the decoded text of container[key], when there is one.
void UtilOutput_loadDictEditText(TSView *view, TSDictionaryRef container, CFStringRef key, appkit::TextField *field);
int UtilOutput_CMSaveValues(TSView *self, TSDictionaryRef container, int type, const SubWindowData *record,
                            TSSessionRef session, BOOL isPopup);
int UtilOutput_CMLoadValues(TSView *self, TSDictionaryRef container, int type, const SubWindowData *record,
                            TSSessionRef session, BOOL isPopup, BOOL couldBePreset);

// The base of every dialog family.
class OutputSubWindow : public TSSubWindow {
 public:
  void CMInitialize(void *context) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  BOOL CMPreSaveValues(int containerType) override;
  BOOL CMIsSavePreference(char *out) override;
  BOOL CMIsLoadPreference(TSDictionaryRef userContainer) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void CMSetSaveControlID(int *saveID, int *dontShowID) override;

  // Whether the dialog is playing its print-time role.
  virtual BOOL mIsPopup() { return NO; }
  // Closes with OK (after the listed fields pass) or Cancel.
  virtual void mEventOK_Cancel(BOOL ok);

 protected:
  // The dialog's block: OK is block + 201, Cancel + 202, Reset + 204.
  virtual int mBlock() const = 0;
  // The edit fields checked on OK, in order: ID and label key.
  virtual std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const { return {}; }
  // Whether OK ends editing before the checks (most dialogs do).
  virtual bool mEndsEditingOnOK() const { return true; }
  // The IDs of the save and don't-show switches (0 when none).
  virtual int mSaveID() const { return 0; }
  virtual int mDontShowID() const { return 0; }

  OutputPluginContext *mOutputInfo = nullptr;
  TSSessionRef mTSSession = nullptr;
  SubWindowData mSubWindowData = {};
  TSControlTableRef mCTLtableRef = nullptr;
};

// Registers OutputSubWindow, the base of every dialog family.
void OutputDialogRegisterClasses();
