// The name-server login dialogs 1M and 3M and their family class.
#include "name_server_dialog.h"

#include "name_server_dynamic.h"

#include <string>

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_dialog.h"
#include "output_settings.h"
#include "rules/rule_tables.h"
#include "store/store.h"

using namespace appkit;

namespace {

// Runs the name-server login dialogs, from loading stored values to checking, saving and
// summarizing them. NameServerDlg1M holds the logic and reaches its controls through the numbers
// of mIds(), so 3M reuses it by supplying its own numbers, label prefix, control table, rules and
// summary. The control table must exist before anything is loaded or shown. CMWillShow prepares an
// ordinary opening, while beforeAsPopupDlg and afterAsPopupDlg enclose one at print time and share
// mIsPopup_ with it. After the rules have enabled fields, CMUIUpdate dims the passwords again
// where the policy holds them back.
constexpr OSType kEditText = 'eutx';

// Null never matches, not even another null, because CFStringCompare cannot take one.
bool Same(CFStringRef a, CFStringRef b) { return a && b && CFStringCompare(a, b, 0) == kCFCompareEqualTo; }

// ---- Option rules ---------------------------------------------------------------------------

// While the public user is chosen the five login fields are greyed out.
#define NS_PUBLIC_RULE(field)                                                                          \
  {M_OPE_VRCHG, 0, 1, kPublicTicked, 0, kSingle, {field, "", 0, IDENT_NONE}, {field, "", 0, IDENT_NONE}, \
   1, kGrey}
// The test is "not False" rather than "equal to True".
const CSTFeature kPublicTicked[] = {{"NameServerPublic", "False", 0, IDENT_NEQU}};
// A single condition needs no combining, so the expression is just its end mark.
const SInt32 kSingle[] = {IDENT_NONE};
const CSTOption kGrey[] = {{O_OPE_GOUT, 0}};
// The tables carry no row count, so each must finish with this row.
const CSTRule kEndRule = {MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {"", "", 0, IDENT_NONE},
                          {"", "", 0, IDENT_NONE}, 0, nullptr};

// One row for each login field; they share the same condition and differ only in the field they
// grey.
const CSTRule cstDefinitionNameServer1M[] = {
    NS_PUBLIC_RULE("NameServerUserName"),    NS_PUBLIC_RULE("NameServerPassword"),
    NS_PUBLIC_RULE("NameServerProjectCode"), NS_PUBLIC_RULE("NameServerName"),
    NS_PUBLIC_RULE("NameServerProjectPassword"), kEndRule};

// 3M: the queue's name-server policy limits the server types; the server
// type and the public user grey out the fields that type does not use.
const CSTFeature kEnableNone[] = {{"NameServerEnable", "None", -1, IDENT_EQU}};
const CSTFeature kEnableNameServer[] = {{"NameServerEnable", "NameServer", -1, IDENT_EQU}};
const CSTFeature kEnableDeviceName[] = {{"NameServerEnable", "DeviceName", -1, IDENT_EQU}};
const CSTFeature kTypeDevice[] = {{"NameCertServerType", "Device", -1, IDENT_EQU}};
const CSTFeature kTypeDeviceSection[] = {{"NameCertServerType", "DeviceSection", -1, IDENT_EQU}};
// The expression below refers to these conditions by index: 0 is the type "NameServer", 1 the type
// "Device", 2 the public user. Reordering them changes its meaning.
const CSTFeature kServerOrDeviceAndPublic[] = {{"NameCertServerType", "NameServer", -1, IDENT_EQU},
                                               {"NameCertServerType", "Device", -1, IDENT_EQU},
                                               {"NameServerPublic", "True", -1, IDENT_EQU}};
// Operators follow their operands: 0 and 1 are joined by OR, the result is pushed, then popped and
// joined with 2 by AND. For the type "Device" with a public user, false OR true gives true, and
// AND true greys the field. For "DeviceSection" the OR is false, so nothing is greyed by it.
const SInt32 kEitherTypeAndPublic[] = {0, 1, IDENT_OR, IDENT_PUSH, 2, IDENT_POP, IDENT_AND, IDENT_NONE};
const CSTFeature kSectionAndPublic[] = {{"NameCertServerType", "DeviceSection", -1, IDENT_EQU},
                                        {"NameServerPublic", "True", -1, IDENT_EQU}};
// Both conditions must hold: index 0 AND index 1.
const SInt32 kBoth[] = {0, 1, IDENT_AND, IDENT_NONE};

// Greys one entry of the server type pop-up, where NS_FIELD_RULE greys a whole field.
#define NS_TYPE_ITEM_RULE(condition, item)                                                                  \
  {M_OPE_DPICO, 0, 1, condition, 0, kSingle, {"NameCertServerType", item, -1, IDENT_NONE},                  \
   {"NameCertServerType", item, -1, IDENT_NONE}, 1, kGrey}
// The count is the number of conditions, and the step is the number of tokens before IDENT_NONE: 7
// for kEitherTypeAndPublic, 3 for kBoth and 0 for kSingle. Both have to be updated along with the
// arrays.
#define NS_FIELD_RULE(conditions, count, step, tokens, field)                                      \
  {M_OPE_VRCHG, 0, count, conditions, step, tokens, {field, "", 0, IDENT_NONE}, {field, "", 0, IDENT_NONE}, \
   1, kGrey}

// The policy rows come first: "None" leaves only the type "None", "NameServer" leaves only
// "NameServer", and "DeviceName" takes away just "None". Then "Device" greys the project code,
// project password and server name for any user, and "DeviceSection" greys the server name. The
// last rows add the fields a public user does not fill in for each type; under "DeviceSection" the
// project fields stay open.
const CSTRule cstDefinitionNameServer3M[] = {
    NS_TYPE_ITEM_RULE(kEnableNone, "NameServer"),
    NS_TYPE_ITEM_RULE(kEnableNone, "Device"),
    NS_TYPE_ITEM_RULE(kEnableNone, "DeviceSection"),
    NS_TYPE_ITEM_RULE(kEnableNameServer, "None"),
    NS_TYPE_ITEM_RULE(kEnableNameServer, "Device"),
    NS_TYPE_ITEM_RULE(kEnableNameServer, "DeviceSection"),
    NS_TYPE_ITEM_RULE(kEnableDeviceName, "None"),
    NS_FIELD_RULE(kTypeDevice, 1, 0, kSingle, "NameServerProjectCode"),
    NS_FIELD_RULE(kTypeDevice, 1, 0, kSingle, "NameServerProjectPassword"),
    NS_FIELD_RULE(kTypeDevice, 1, 0, kSingle, "NameServerName"),
    NS_FIELD_RULE(kTypeDeviceSection, 1, 0, kSingle, "NameServerName"),
    NS_FIELD_RULE(kServerOrDeviceAndPublic, 3, 7, kEitherTypeAndPublic, "NameServerUserName"),
    NS_FIELD_RULE(kServerOrDeviceAndPublic, 3, 7, kEitherTypeAndPublic, "NameServerPassword"),
    NS_FIELD_RULE(kServerOrDeviceAndPublic, 3, 7, kEitherTypeAndPublic, "NameServerProjectCode"),
    NS_FIELD_RULE(kServerOrDeviceAndPublic, 3, 7, kEitherTypeAndPublic, "NameServerProjectPassword"),
    NS_FIELD_RULE(kServerOrDeviceAndPublic, 3, 7, kEitherTypeAndPublic, "NameServerName"),
    NS_FIELD_RULE(kSectionAndPublic, 2, 3, kBoth, "NameServerUserName"),
    NS_FIELD_RULE(kSectionAndPublic, 2, 3, kBoth, "NameServerPassword"),
    NS_FIELD_RULE(kSectionAndPublic, 2, 3, kBoth, "NameServerName"),
    kEndRule};

// Every summary line of the family comes from CMSummary.
const _SummaryKeyTable kCustomOnly[] = {{0, nullptr, true}};

// The caller owns the mask and releases it. Null is masked like an empty text.
CFStringRef MaskOf(CFStringRef text) { return TSChangePasswordMaskString(text ? text : CFSTR("")); }

// The field's current text (the record's), not owned; "" when absent.
CFStringRef FieldText(TSControlTableRef table, int id) {
  PDEControlData *record = PDEControlDataGetByID(table, id);
  CFStringRef text = record ? PDEControlDataGetPPDValueString(record, 0) : nullptr;
  return text ? text : CFSTR("");
}

}  // namespace

// ---- NameServerDlg ---------------------------------------------------------------------------

void NameServerDlg::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) {
  // Only the authentication window is kept, for its title. Other kinds leave the pointer
  // unchanged.
  if (Same(kind, CFSTR("Authentication"))) mWindAuthentication = window;
}

std::string NameServerDlg::CMWindowTitle() const {
  // The dialog borrows the title of the authentication window, and has an empty one while that
  // window is missing.
  return mWindAuthentication && mWindAuthentication->GetWindow() ? mWindAuthentication->GetWindow()->Title()
                                                                 : std::string();
}

// ---- NameServerDlg1M -------------------------------------------------------------------------

const std::string &NameServerDlg1M::BaseName() const {
  // The name is worked out once and kept, so the returned reference stays valid.
  static const std::string name = TSRuntimeName("NameServerDlg1M");
  return name;
}

const NameServerDlg1M::Ids &NameServerDlg1M::mIds() const {
  // The values are matched to the members of Ids by position, and must agree with the rows of
  // CMMakeCTLtable: 9701 is the server name, 9710 the save switch, 9711 OK and 9714 reset. They
  // are not in numeric order, as 9720 and 9721, the project password's label and field, stand
  // before 9710.
  static const Ids ids = {9701, 9702, 9704, 9705, 9706, 9708, 9720, 9721, 9710, 9715, 9716, 9711, 9712, 9714,
                          "NameServer1M_"};
  return ids;
}

void NameServerDlg1M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oNameServerSrvNameLabelText", &oNameServerSrvNameLabelText);
  b.Outlet("oNameServerSrvNameEditText", &oNameServerSrvNameEditText);
  b.Outlet("oNameServerPublicUserCheckBox", &oNameServerPublicUserCheckBox);
  b.Outlet("oNameServerUserNameLabelText", &oNameServerUserNameLabelText);
  b.Outlet("oNameServerUserNameEditText", &oNameServerUserNameEditText);
  b.Outlet("oNameServerPasswordLabelText", &oNameServerPasswordLabelText);
  b.Outlet("oNameServerPasswordEditText", &oNameServerPasswordEditText);
  b.Outlet("oNameServerProjectCodeLabelText", &oNameServerProjectCodeLabelText);
  b.Outlet("oNameServerProjectCodeEditText", &oNameServerProjectCodeEditText);
  b.Outlet("oNameServerProjectPasswordLabelText", &oNameServerProjectPasswordLabelText);
  b.Outlet("oNameServerProjectPasswordEditText", &oNameServerProjectPasswordEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDontShowCheckBox", &oDontShowCheckBox);
  b.Outlet("oDontGroupBox", &oDontGroupBox);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oOKButton", &oOKButton);
}

void NameServerDlg1M::CMMakeCTLtable() {
  // Loading and saving walk this table and skip rows without a key, so a new stored field needs a
  // row with one. Labels have rows as well, because CMUIUpdate dims two of them by number.
  const CTLTableEntry table[] = {
      {9700, oNameServerSrvNameLabelText, 'stxt', nullptr},
      {9701, oNameServerSrvNameEditText, 'eutx', CFSTR("NameServerName")},
      {9702, oNameServerPublicUserCheckBox, 'cbox', CFSTR("NameServerPublic")},
      {9703, oNameServerUserNameLabelText, 'stxt', nullptr},
      {9704, oNameServerUserNameEditText, 'eutx', CFSTR("NameServerUserName")},
      {9705, oNameServerPasswordLabelText, 'stxt', nullptr},
      {9706, oNameServerPasswordEditText, 'eutx', CFSTR("NameServerPassword")},
      {9707, oNameServerProjectCodeLabelText, 'stxt', nullptr},
      {9708, oNameServerProjectCodeEditText, 'eutx', CFSTR("NameServerProjectCode")},
      {9720, oNameServerProjectPasswordLabelText, 'stxt', nullptr},
      {9721, oNameServerProjectPasswordEditText, 'eutx', CFSTR("NameServerProjectPassword")},
      {9710, oSaveConfigCheckBox, 'cbox', CFSTR("NameServerSaveConfig")},
      {9715, oDontShowCheckBox, 'cbox', CFSTR("NameServerPopupDontShow")},
      {9716, oDontGroupBox, 'grpb', CFSTR("NameServerPopupDontGroup")},
      {9711, oOKButton, 'push', nullptr},
      {9712, oCancelButton, 'push', nullptr},
      {9713, oHelpButton, 'push', nullptr},
      {9714, oResetButton, 'push', nullptr},
      {0, nullptr, 0, nullptr}};
  // The lookups in the other methods go through mCTLtableRef, so it has to be set here before any
  // of them runs.
  mCTLtableRef = SpInitControls(table, 9711, 9712);
  // Pairs of control and key. The last two pairs, which Authentication1M uses for name and
  // password, stay null, since this class loads its fields in CMLoadValues.
  void *const words[8] = {oSaveConfigCheckBox, (void *)CFSTR("NameServerSaveConfig"),
                          oDontShowCheckBox,   (void *)CFSTR("NameServerPopupDontShow"),
                          nullptr,             nullptr,
                          nullptr,             nullptr};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
}

void NameServerDlg1M::CMInitialize(void *context) {
  mIsPopup_ = NO;
  mPluginContext = static_cast<OutputPluginContext *>(context);
  // The login name is set as the default only. It shows up when CMLoadValues finds no stored user
  // name and falls back to the default.
  CFStringRef login = CreateLoginName();
  SpCTLSetDefaultString(mIds().userName, login);
  if (login) CFRelease(login);
}

void NameServerDlg1M::CMWillShow() {
  const Ids &ids = mIds();
  TSSessionRef session = mSession();
  const BOOL popupAuth = IsPopupAuthenticationEnableArgument(session);
  // At print time beforeAsPopupDlg has already set the switches, and this block would overwrite
  // them.
  if (!mIsPopup_) {
    // The save box is on at every ordinary opening; the user may clear it.
    PDEControlData *save = PDEControlDataGetByID(mCTLtableRef, ids.save);
    if (save && !PDEControlDataGetIntValue(save, 0)) PDEControlDataSetIntValue(save, 1, 0);
    PDEControlData *group = PDEControlDataGetByID(mCTLtableRef, ids.group);
    // Nothing is done to the group when the configuration has switched it off.
    if (group && PDEControlDataInitEnable(group)) {
      // When authentication is asked at print time the dialog must appear then, so the group is
      // hidden and its switch is cleared, which keeps an earlier tick from having an effect.
      if (View *box = PDEControlDataControl(group)) box->SetHidden(popupAuth);
      if (popupAuth) PDEControlDataSetIntValue(PDEControlDataGetByID(mCTLtableRef, ids.dontShow), 0, 0);
    }
  }
  // Passwords are typed only at print time while the administrator asks
  // for authentication then.
  if (popupAuth) {
    for (int id : {ids.password, ids.projectPassword})
      if (PDEControlData *field = PDEControlDataGetByID(mCTLtableRef, id)) PDEControlDataSetValueString(field, CFSTR(""));
  }
}

void NameServerDlg1M::CMUIUpdate(unsigned char) {
  TSSessionRef session = mSession();
  // The dimming applies while the job is being set up. Once it is being printed the passwords have
  // to be typed, so the fields are left to the rules.
  if (!IsPopupAuthenticationEnableArgument(session) || PDECoreIsPrintedArgument(session)) return;
  const Ids &ids = mIds();
  for (int id : {ids.passwordLabel, ids.projectPasswordLabel})
    if (PDEControlData *label = PDEControlDataGetByID(mCTLtableRef, id))
      TSStaticTextSetEnable(dynamic_cast<TextField *>(PDEControlDataControl(label)), NO);
  for (int id : {ids.password, ids.projectPassword})
    if (PDEControlData *field = PDEControlDataGetByID(mCTLtableRef, id))
      if (auto *c = dynamic_cast<Control *>(PDEControlDataControl(field))) c->SetEnabled(false);
}

void NameServerDlg1M::CMActEvent(Control *, int controlID, char *outDoUpdate) {
  const Ids &ids = mIds();
  // The numbers come from mIds(), so the buttons of 3M, 18015 and 18016, take the same path as
  // 9711 and 9712.
  if (controlID == ids.ok || controlID == ids.cancel) {
    mEventOK_Cancel(controlID == ids.ok);
  } else if (controlID == ids.reset) {
    SpSetDefault();
  } else if (outDoUpdate) {
    // The rules enable what they do not grey out; the password fields
    // follow the enabling step again.
    *outDoUpdate = 1;
  }
}

CFStringRef NameServerDlg1M::mLabelKey(const char *name) const {
  // One string per key for the process, as the localized texts are.
  static CFMutableDictionaryRef keys =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The prefix depends on the dialog: "UserName" becomes "NameServer1M_UserName" in 1M and
  // "NameServer3M_UserName" in 3M.
  std::string text = std::string(mIds().labelPrefix) + name;
  CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
  CFStringRef kept = static_cast<CFStringRef>(CFDictionaryGetValue(keys, key));
  if (!kept) {
    // The dictionary retains the key, so the returned string stays valid after the release below
    // and callers must not release it. When the key is already there, the new copy is dropped and
    // the first one returned.
    CFDictionarySetValue(keys, key, key);
    kept = key;
  }
  CFRelease(key);
  return kept;
}

std::vector<std::pair<int, CFStringRef>> NameServerDlg1M::mCheckedFields() const {
  // This is the order in which OK checks the fields, so it also decides which of several wrong
  // fields gets the focus.
  const Ids &ids = mIds();
  return {{ids.serverName, mLabelKey("ServerName")},
          {ids.userName, mLabelKey("UserName")},
          {ids.password, mLabelKey("Password")},
          {ids.projectCode, mLabelKey("ProjectCode")},
          {ids.projectPassword, mLabelKey("ProjectPassword")}};
}

void NameServerDlg1M::mEventOK_Cancel(BOOL ok) {
  // Ends an edit in progress, so the text being typed is included in the checks.
  if (Window *w = GetWindow()) w->MakeFirstResponder(nullptr);
  if (ok) {
    for (auto &[id, label] : mCheckedFields()) {
      PDEControlData *record = PDEControlDataGetByID(mCTLtableRef, id);
      // A field the configuration, the rules or the enabling step switched
      // off is not checked.
      if (!record || !PDEControlDataInitEnable(record) || !PDEControlDataIsEnabled(record)) continue;
      // The first field that fails gets the focus, and the return keeps the dialog open. Later
      // fields are not checked until OK is pressed again.
      if (SpValidateEdit(id, label, nullptr)) continue;
      if (Window *w = GetWindow()) w->MakeFirstResponder(PDEControlDataControl(record));
      return;
    }
  }
  // Cancel comes straight here without checking a field.
  SpCloseWindow(ok);
}

void NameServerDlg1M::beforeAsPopupDlg() {
  // Set before the early returns, because CMWillShow has to know about the print-time showing even
  // when the configuration has no don't-show group.
  mIsPopup_ = YES;
  const Ids &ids = mIds();
  PDEControlData *group = PDEControlDataGetByID(mCTLtableRef, ids.group);
  if (!group || !PDEControlDataInitEnable(group)) return;
  TSSessionRef session = mSession();
  const BOOL popupAuth = IsPopupAuthenticationEnableArgument(session);
  // The group is set both ways, so one hidden by an earlier showing returns when the policy no
  // longer asks for authentication.
  if (View *box = PDEControlDataControl(group)) box->SetHidden(popupAuth);
  PDEControlData *dontShow = PDEControlDataGetByID(mCTLtableRef, ids.dontShow);
  if (!dontShow) return;
  if (popupAuth) {
    // The administrator asks for authentication at print time: the dialog
    // cannot be skipped.
    PDEControlDataSetIntValue(dontShow, 0, 0);
    return;
  }
  // The switch is read from the user's list because CMSaveValues removes it from the ticket.
  TSDictionaryRef user = CreateUserPlistTSDictionaryArgument(static_cast<TSSessionRef>(mmPluginData[1]));
  CFTypeRef v = user ? TSDictionaryGetValue(user, CFSTR("NameServerPopupDontShow")) : nullptr;
  // Anything but a stored true counts as off. The value belongs to the dictionary, so it is
  // compared before the dictionary is released.
  PDEControlDataSetIntValue(dontShow, v == kCFBooleanTrue ? 1 : 0, 0);
  if (user) CFRelease(user);
}

void NameServerDlg1M::afterAsPopupDlg() {
  // Ends the print-time showing: the next CMWillShow treats the opening as an ordinary one, and
  // the hidden group becomes visible again.
  mIsPopup_ = NO;
  PDEControlData *group = PDEControlDataGetByID(mCTLtableRef, mIds().group);
  if (group && PDEControlDataInitEnable(group))
    if (View *box = PDEControlDataControl(group)) box->SetHidden(false);
}

BOOL NameServerDlg1M::CMIsSavePreference(char *out) {
  // Values typed at print time go into the job's ticket only.
  BOOL save = mSubWindowData.saveCheckBox && mSubWindowData.saveCheckBox->State() != kStateOff &&
                      !PDECoreIsPrintedArgument(mSession())
                  ? YES
                  : NO;
  // The caller's flag is cleared only when nothing is to be saved; otherwise it keeps its value.
  if (!save && out) *out = 0;
  return save;
}

// Values are loaded whatever the save switch says; CMLoadValues reads that switch itself.
BOOL NameServerDlg1M::CMIsLoadPreference(TSDictionaryRef) { return YES; }

int NameServerDlg1M::CMSaveValues(TSDictionaryRef container, int type) {
  if (!container) return 0;
  // Both switches steer the dialog for the user and say nothing about the job, so they are taken
  // out of the ticket.
  if (type == kContainerTicket) {
    TSDictionaryRemoveValue(container, CFSTR("NameServerSaveConfig"));
    TSDictionaryRemoveValue(container, CFSTR("NameServerPopupDontShow"));
  }
  TSSessionRef session = mSession();
  for (int i = 0; i < PDEControlDataTblGetCount(mCTLtableRef); ++i) {
    PDEControlData *record = PDEControlDataGetByIndex(mCTLtableRef, i);
    CFStringRef key = PDEControlDataKey(record);
    // Labels and buttons have no key, and rows that the configuration switched off are not stored.
    if (!key || !PDEControlDataInitEnable(record)) continue;
    // Switches and group boxes that are no PPD option have no value string.
    if (PDEControlDataKind(record) != kEditText && !record->option) continue;
    CFStringRef value = PDEControlDataGetPPDValueString(record, 0);
    if (!value) continue;
    // Edit texts are marked as such by the fifth argument. CMLoadValues passes stored edit texts
    // through a decoding step, so the two methods have to stay in agreement.
    MyTicketSetKeyValueArgument(container, type, key, value, PDEControlDataKind(record) == kEditText, session);
  }
  return 0;
}

int NameServerDlg1M::CMLoadValues(TSDictionaryRef container, int type, BOOL) {
  if (!container) return 0;
  const Ids &ids = mIds();
  // The two switches are read from the user's list only, as a ticket does not carry them.
  if (type == kContainerUserList) {
    PDEControlData *save = PDEControlDataGetByID(mCTLtableRef, ids.save);
    PDEControlData *dontShow = PDEControlDataGetByID(mCTLtableRef, ids.dontShow);
    CFTypeRef saved = TSDictionaryGetValue(container, CFSTR("NameServerSaveConfig"));
    if (save) PDEControlDataSetIntValue(save, saved == kCFBooleanTrue ? 1 : 0, 0);
    // The don't-show choice is taken over only if the user had saving on; otherwise the switch
    // keeps its state.
    if (save && saved == kCFBooleanTrue && dontShow)
      PDEControlDataSetIntValue(
          dontShow, TSDictionaryGetValue(container, CFSTR("NameServerPopupDontShow")) == kCFBooleanTrue ? 1 : 0, 0);
  }
  PDEControlData *dontShow = PDEControlDataGetByID(mCTLtableRef, ids.dontShow);
  PDEControlData *group = PDEControlDataGetByID(mCTLtableRef, ids.group);
  // A configuration without the don't-show switch never shows the dialog
  // at print time by itself.
  if (dontShow && (!PDEControlDataInitEnable(dontShow) || (group && !PDEControlDataInitEnable(group))))
    PDEControlDataSetIntValue(dontShow, 1, 0);

  TSSessionRef session = mSession();
  for (int i = 0; i < PDEControlDataTblGetCount(mCTLtableRef); ++i) {
    PDEControlData *record = PDEControlDataGetByIndex(mCTLtableRef, i);
    CFStringRef key = PDEControlDataKey(record);
    // This loop fills edit texts only; switches and pop-ups pass through unchanged.
    if (!key || PDEControlDataKind(record) != kEditText || !PDEControlDataInitEnable(record)) continue;
    CFTypeRef stored = TSDictionaryGetValue(container, key);
    // The type is tested before the length is read. A missing, wrongly typed or empty entry gives
    // the field its default, which for the user name is the login name.
    if (!stored || CFGetTypeID(stored) != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(stored)) == 0) {
      PDEControlDataSetDefault(record);
      continue;
    }
    // The key is an owned copy and is released in each round after use.
    CFStringRef custom = MyCopyCustomEncryptionKeyArgument(session);
    CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(key, static_cast<CFStringRef>(stored), custom, session);
    // If decoding yields nothing, the field becomes empty; it gets neither the stored text nor the
    // default.
    PDEControlDataSetValueString(record, clear ? clear : CFSTR(""));
    if (clear) CFRelease(clear);
    if (custom) CFRelease(custom);
  }
  return 0;
}

void NameServerDlg1M::CMSetSaveControlID(int *saveID, int *dontShowID) {
  // Either pointer may be null when the caller wants only one of the numbers.
  if (saveID) *saveID = mIds().save;
  if (dontShowID) *dontShowID = mIds().dontShow;
}

const _SummaryKeyTable *NameServerDlg1M::CMSummaryTable() { return kCustomOnly; }

const void *NameServerDlg1M::CMCstTableSOLID() { return cstDefinitionNameServer1M; }

void NameServerDlg1M::mAddLine(CFMutableArrayRef labels, CFMutableArrayRef values, const char *name, CFStringRef value,
                               int indent) {
  CFStringRef label = SpLocalizedString(mLabelKey(name));
  // Label and value are appended together or not at all. The value stays the caller's to release.
  if (!label || !value) return;
  MakeSummaryLabelWithIndent(labels, label, indent, 0);
  CoArrayAddObject(values, value);
}

void NameServerDlg1M::mLoginSummary(CFMutableArrayRef labels, CFMutableArrayRef values, int indent) {
  const Ids &ids = mIds();
  // Texts from FieldText are borrowed and must not be released, while those from MaskOf are owned.
  CFStringRef user = FieldText(mCTLtableRef, ids.userName);
  // The summary gets the mask and never the typed password.
  CFStringRef password = MaskOf(FieldText(mCTLtableRef, ids.password));
  CFStringRef code = FieldText(mCTLtableRef, ids.projectCode);
  // An empty code goes through the mask function, any other is shown as typed. The typed one is
  // retained so that both cases leave an owned string for the loop at the end; the server name is
  // treated the same way.
  CFStringRef codeShown = CFStringGetLength(code) ? static_cast<CFStringRef>(CFRetain(code)) : MaskOf(code);
  CFStringRef projectPassword = MaskOf(FieldText(mCTLtableRef, ids.projectPassword));
  CFStringRef server = FieldText(mCTLtableRef, ids.serverName);
  CFStringRef serverShown = CFStringGetLength(server) ? static_cast<CFStringRef>(CFRetain(server)) : MaskOf(server);
  mAddLine(labels, values, "UserName", user, indent);
  mAddLine(labels, values, "Password", password, indent);
  mAddLine(labels, values, "ProjectCode", codeShown, indent);
  mAddLine(labels, values, "ProjectPassword", projectPassword, indent);
  mAddLine(labels, values, "ServerName", serverShown, indent);
  // The user name is not in this list because it is only borrowed from its record.
  for (CFStringRef s : {password, codeShown, projectPassword, serverShown})
    if (s) CFRelease(s);
}

void NameServerDlg1M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values,
                                BOOL indent) {
  TSSessionRef session = mSession();
  // Authentication1M::CMSummary makes the opposite test, so the two dialogs do not both list a
  // login.
  if (!IsNameServerEnableArgument(session)) return;
  const int ind = indent ? 4 : 0;
  const BOOL isPublic = CoreJobTicketValueCompareArgument(CFSTR("NameServerPublic"), CFSTR("True"), session);
  // The check box is first set to what the ticket says, because the line below takes its text from
  // the control. Writing the summary can therefore change the box.
  PDEControlDataSetIntValue(PDEControlDataGetByID(mCTLtableRef, mIds().publicUser), isPublic ? 1 : 0, 0);
  mAddLine(labels, values, "PublicUser", SpCTLKeyValue(mIds().publicUser, YES), ind);
  // A public user has no login to show, so the five login lines are left out.
  if (!isPublic) mLoginSummary(labels, values, ind);
}

// ---- NameServerDlg3M -------------------------------------------------------------------------

const std::string &NameServerDlg3M::BaseName() const {
  // The override is needed because the inherited method would return the name of 1M.
  static const std::string name = TSRuntimeName("NameServerDlg3M");
  return name;
}

const NameServerDlg1M::Ids &NameServerDlg3M::mIds() const {
  // Same positions as in 1M. The numbers 18019 and 18020, the don't-show switch and its group,
  // stand before 18015 and 18016, OK and Cancel, because the members come in that order.
  static const Ids ids = {18004, 18005, 18007, 18008, 18009, 18011, 18012, 18013, 18014, 18019, 18020, 18015, 18016,
                          18018, "NameServer3M_"};
  return ids;
}

void NameServerDlg3M::DeclareOutlets(OutletBinder &b) {
  // The controls shared with 1M are bound by its method; only the server type's label and pop-up
  // are added here.
  NameServerDlg1M::DeclareOutlets(b);
  b.Outlet("oNameServerCertServerTypeLabel", &oNameServerCertServerTypeLabel);
  b.Outlet("oNameServerCertServerTypeList", &oNameServerCertServerTypeList);
}

void NameServerDlg3M::CMMakeCTLtable() {
  // This table replaces that of 1M entirely. The shared fields keep their keys and get new
  // numbers, so the inherited loading and saving work unchanged.
  const CTLTableEntry table[] = {
      {18001, oNameServerCertServerTypeLabel, 'stxt', nullptr},
      {18002, oNameServerCertServerTypeList, 'popb', CFSTR("NameCertServerType")},
      {18003, oNameServerSrvNameLabelText, 'stxt', nullptr},
      {18004, oNameServerSrvNameEditText, 'eutx', CFSTR("NameServerName")},
      {18005, oNameServerPublicUserCheckBox, 'cbox', CFSTR("NameServerPublic")},
      {18006, oNameServerUserNameLabelText, 'stxt', nullptr},
      {18007, oNameServerUserNameEditText, 'eutx', CFSTR("NameServerUserName")},
      {18008, oNameServerPasswordLabelText, 'stxt', nullptr},
      {18009, oNameServerPasswordEditText, 'eutx', CFSTR("NameServerPassword")},
      {18010, oNameServerProjectCodeLabelText, 'stxt', nullptr},
      {18011, oNameServerProjectCodeEditText, 'eutx', CFSTR("NameServerProjectCode")},
      {18012, oNameServerProjectPasswordLabelText, 'stxt', nullptr},
      {18013, oNameServerProjectPasswordEditText, 'eutx', CFSTR("NameServerProjectPassword")},
      {18014, oSaveConfigCheckBox, 'cbox', CFSTR("NameServerSaveConfig")},
      {18019, oDontShowCheckBox, 'cbox', CFSTR("NameServerPopupDontShow")},
      {18020, oDontGroupBox, 'grpb', CFSTR("NameServerPopupDontGroup")},
      {18015, oOKButton, 'push', nullptr},
      {18016, oCancelButton, 'push', nullptr},
      {18017, oHelpButton, 'push', nullptr},
      {18018, oResetButton, 'push', nullptr},
      {0, nullptr, 0, nullptr}};
  mCTLtableRef = SpInitControls(table, 18015, 18016);
  // Only the switches are paired, as in 1M, since the inherited CMLoadValues fills the text fields
  // here as well.
  void *const words[8] = {oSaveConfigCheckBox, (void *)CFSTR("NameServerSaveConfig"),
                          oDontShowCheckBox,   (void *)CFSTR("NameServerPopupDontShow"),
                          nullptr,             nullptr,
                          nullptr,             nullptr};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
}

const void *NameServerDlg3M::CMCstTableSOLID() { return cstDefinitionNameServer3M; }

void NameServerDlg3M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values,
                                BOOL indent) {
  TSSessionRef session = mSession();
  if (!IsNameServerEnableArgument(session)) return;
  const int ind = indent ? 4 : 0;
  // The server type is read from the ticket and not from the pop-up. The string is owned here, and
  // when there is none the line is left out.
  CFStringRef type = CoreJobTicketGetPpdAliasArgument(CFSTR("NameCertServerType"), session);
  mAddLine(labels, values, "ServerType", type, ind);
  if (type) CFRelease(type);
  const BOOL isPublic = CoreJobTicketValueCompareArgument(CFSTR("NameServerPublic"), CFSTR("True"), session);
  // As in 1M, the box follows the ticket before its text is used for the line.
  PDEControlDataSetIntValue(PDEControlDataGetByID(mCTLtableRef, mIds().publicUser), isPublic ? 1 : 0, 0);
  mAddLine(labels, values, "PublicUser", SpCTLKeyValue(mIds().publicUser, YES), ind);
  if (!isPublic) mLoginSummary(labels, values, ind);
}

// ---- Classes ---------------------------------------------------------------------------------

void NameServerRegisterClasses() {
  // Each parent is registered before the classes that name it: the abstract family first, then 1M,
  // which 3M extends.
  OutputRegisterAbstractClass("NameServerDlg", "TSSubWindow");
  OutputRegisterClass<NameServerDlg1M>("NameServerDlg1M", "NameServerDlg");
  OutputRegisterClass<NameServerDlg3M>("NameServerDlg3M", "NameServerDlg1M");
  OutputRegisterClass<NameServerDlg2M>("NameServerDlg2M", "NameServerDlg");
}
