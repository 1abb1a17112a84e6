// The Output dialogs' common pattern.
#include "output_dialog.h"

#include "cf_ref.h"
#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "store/store.h"

using namespace appkit;

namespace {

// A new CF string of a field's text; the local copy is wiped.
CFStringRef CopyFieldText(TextField *field) {
  std::string text = field->StringValue();
  // The length is passed explicitly, so the text need not end at a zero byte. The result is null
  // if the bytes are not valid UTF-8, and otherwise belongs to the caller.
  CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(text.data()),
                                          static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  WipeString(&text);
  return s;
}

// An empty field still yields a string and is written as empty, so clearing a field replaces the
// stored value. Only a missing field or key, or a failed conversion, skips the write.
void SaveEdit(TSDictionaryRef container, int type, TextField *field, CFStringRef key, TSSessionRef session) {
  if (!field || !key) return;
  CFStringRef text = CopyFieldText(field);
  if (!text) return;
  MyTicketSetKeyValueArgument(container, type, key, text, true, session);
  CFRelease(text);
}

}  // namespace

// The casts from void pointers check nothing, so a word in the wrong place shows up only when it
// is used. Null words are allowed and mean that the dialog lacks that switch or field.
void UtilOutput_SubWindowTypePW(SubWindowData *record, void *const words[8]) {
  if (!record || !words) return;
  record->saveCheckBox = static_cast<Button *>(words[0]);
  record->saveKey = static_cast<CFStringRef>(words[1]);
  record->dontShowCheckBox = static_cast<Button *>(words[2]);
  record->dontShowKey = static_cast<CFStringRef>(words[3]);
  record->firstEdit = static_cast<TextField *>(words[4]);
  record->firstKey = static_cast<CFStringRef>(words[5]);
  record->secondEdit = static_cast<TextField *>(words[6]);
  record->secondKey = static_cast<CFStringRef>(words[7]);
}

void UtilOutput_loadDictBoolean(TSDictionaryRef container, CFStringRef key, Button *checkBox) {
  if (!checkBox) return;
  CFTypeRef v = key ? TSDictionaryGetValue(container, key) : nullptr;
  // Compares identity with the Boolean constant: a missing key, the number 1 or the string "True"
  // all turn the box off.
  checkBox->SetState(v == kCFBooleanTrue ? kStateOn : kStateOff);
}

void UtilOutput_loadDictEditText(TSView *view, TSDictionaryRef container, CFStringRef key, TextField *field) {
  if (!field || !key) return;
  CFTypeRef stored = nullptr;
  // A missing value, or one that is not a string, leaves the field's present text as it is rather
  // than emptying it.
  if (!TSDictionaryGetValueIfPresent(container, key, &stored) || !stored || CFGetTypeID(stored) != CFStringGetTypeID())
    return;
  CFStringRef clear = view->SpDecode(key, static_cast<CFStringRef>(stored));
  if (!clear) return;
  std::string text = tessaro::ToUTF8(clear);
  field->SetStringValue(text);
  WipeString(&text);
  CFRelease(clear);
}

int UtilOutput_CMSaveValues(TSView *, TSDictionaryRef container, int type, const SubWindowData *record,
                            TSSessionRef session, BOOL isPopup) {
  if (!container || !record) return 0;
  // Once the job is printed, the print-time role writes nothing. CMPreSaveValues tests the same
  // condition.
  if (PDECoreIsPrintedArgument(session) && isPopup) return 0;
  if (type == kContainerTicket) {
    // The switches never stay in the ticket.
    if (record->saveKey) TSDictionaryRemoveValue(container, record->saveKey);
    if (record->dontShowKey) TSDictionaryRemoveValue(container, record->dontShowKey);
  } else if (record->saveCheckBox && record->saveCheckBox->State() == kStateOff) {
    return 0;
  }
  SaveEdit(container, type, record->firstEdit, record->firstKey, session);
  SaveEdit(container, type, record->secondEdit, record->secondKey, session);
  return 0;
}

int UtilOutput_CMLoadValues(TSView *self, TSDictionaryRef container, int type, const SubWindowData *record,
                            TSSessionRef, BOOL isPopup, BOOL) {
  if (!container || !record) return 0;
  if (type == kContainerUserList) {
    // The switch is loaded first because the next line tests its fresh state. If it comes out off,
    // the don't-show box and both fields keep what they hold.
    UtilOutput_loadDictBoolean(container, record->saveKey, record->saveCheckBox);
    if (record->saveCheckBox && record->saveCheckBox->State() == kStateOff) return 0;
    UtilOutput_loadDictBoolean(container, record->dontShowKey, record->dontShowCheckBox);
  }
  UtilOutput_loadDictEditText(self, container, record->firstKey, record->firstEdit);
  // In the print-time role only the first field is filled from the container; the second is left
  // for the person to enter.
  if (isPopup) return 0;
  UtilOutput_loadDictEditText(self, container, record->secondKey, record->secondEdit);
  return 0;
}

// ---- OutputSubWindow ----------------------------------------------------------------------

void OutputSubWindow::CMInitialize(void *context) {
  mOutputInfo = static_cast<OutputPluginContext *>(context);
  mTSSession = mOutputInfo ? mOutputInfo->TSSession : nullptr;
  mCTLtableRef = ControlTable();
}

void OutputSubWindow::CMActEvent(Control *, int controlID, char *) {
  const int block = mBlock();
  // With a block of 7000, 7201 is OK, 7202 is Cancel and 7204 is Reset. Control IDs in a subclass
  // table must follow this pattern.
  if (controlID == block + 201 || controlID == block + 202) mEventOK_Cancel(controlID == block + 201);
  else if (controlID == block + 204) SpSetDefault();
}

void OutputSubWindow::mEventOK_Cancel(BOOL ok) {
  if (ok) {
    // Giving up the first responder ends editing, so the checks below see the text just typed.
    if (mEndsEditingOnOK() && GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
    for (auto &[id, label] : mValidatedEdits()) {
      // The first field that fails gets the focus and stops the closing; later fields are not
      // checked and onOKFlag keeps its value. Cancel skips the checks.
      if (SpValidateEdit(id, label, nullptr)) continue;
      if (GetWindow()) GetWindow()->MakeFirstResponder(GetWindow()->ViewWithTag(id));
      return;
    }
  }
  if (mOutputInfo) mOutputInfo->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
}

BOOL OutputSubWindow::CMPreSaveValues(int) {
  return PDECoreIsPrintedArgument(mTSSession) && mIsPopup() ? NO : YES;
}

BOOL OutputSubWindow::CMIsSavePreference(char *) {
  // Any state but off counts as on, matching the test in UtilOutput_CMSaveValues. Without a save
  // box the answer is NO.
  return mSubWindowData.saveCheckBox && mSubWindowData.saveCheckBox->State() != kStateOff ? YES : NO;
}

BOOL OutputSubWindow::CMIsLoadPreference(TSDictionaryRef user) {
  CFTypeRef v = nullptr;
  return mSubWindowData.saveKey && TSDictionaryGetValueIfPresent(user, mSubWindowData.saveKey, &v) &&
                 v == kCFBooleanTrue
             ? YES
             : NO;
}

int OutputSubWindow::CMSaveValues(TSDictionaryRef container, int type) {
  return UtilOutput_CMSaveValues(this, container, type, &mSubWindowData, mTSSession, mIsPopup());
}

int OutputSubWindow::CMLoadValues(TSDictionaryRef container, int type, BOOL couldBePreset) {
  return UtilOutput_CMLoadValues(this, container, type, &mSubWindowData, mTSSession, mIsPopup(), couldBePreset);
}

void OutputSubWindow::CMSetSaveControlID(int *saveID, int *dontShowID) {
  if (saveID) *saveID = mSaveID();
  // The save ID is written even when it is 0, but the don't-show ID only when the dialog has one,
  // so the caller should set that variable beforehand.
  if (dontShowID && mDontShowID()) *dontShowID = mDontShowID();
}

void OutputDialogRegisterClasses() { OutputRegisterAbstractClass("OutputSubWindow", "TSSubWindow"); }
