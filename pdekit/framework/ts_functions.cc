// The framework functions only the 64-bit panel uses.
#include <cstring>
#include <sys/stat.h>

#include "carbon.h"
#include "cf_ref.h"
#include "core/pde_core.h"
#include "framework/ts_framework.h"
#include "framework/ts_functions.h"
#include "framework/ts_internal.h"
#include "paths.h"
#include "store/store.h"

using namespace appkit;

namespace {

// The creator under which the panel's icons are registered with the toolbox.
constexpr OSType kOutputIconCreator = TESSARO_FOURCC('T', 'S', 'O', 'p');

// The cast holds only for a record that is the first member of a TSControlData. A PDEControlData
// made on its own has no row behind it, and reading key, kind or control through it would run past
// its end.
TSControlData *Row(PDEControlData *record) { return tsfw::RowOf(record); }

// Control to record. Getters call this first because the user may have changed the control since
// the record was last filled.
void Refresh(PDEControlData *record) {
  if (record) tsfw::ReadRow(Row(record));
}

// Record to control. Setters change the record and then call this; without it the next Refresh
// would read the old control state back over the new value.
void Show(PDEControlData *record) {
  if (record) tsfw::WriteRow(Row(record));
}

}  // namespace

// ---- Containers -------------------------------------------------------------------------

TSDictionaryRef PDECoreGetPrintSettingTSDictionary(TSSessionRef session) { return session ? GetPPDDict(session) : nullptr; }

// The result is a new container that the caller releases, unlike the ticket dictionary above,
// which stays with the session.
TSDictionaryRef CreateUserPlistTSDictionaryArgument(TSSessionRef session) {
  return session ? CreateUserPListDictionaryArgument(session) : nullptr;
}

TSDictionaryRef CreateAdminPlistTSDictionary(CFStringRef jobTicketKey, CFStringRef printerID) {
  return CreateAdminPListDictionary(jobTicketKey, printerID);
}

Boolean WriteUserPlistTSDictionaryArgument(TSSessionRef session, TSDictionaryRef container) {
  return session && container && WriteUserPlistDictionaryArgument(session, container);
}

Boolean WriteTSDictionaryToPlistFile(TSDictionaryRef container, CFStringRef path) {
  if (!container || !path) return false;
  // Administrator lists are readable by every user of the queue; other lists
  // are the user's own.
  CFStringRef adminFolder = tsfw::NewString(TessaroLocalPreferencesPath() + "/");
  // The folder is compared with its trailing slash, so a sibling such as "<folder>-old/x.plist"
  // does not count as an administrator list and gets 0600.
  bool admin = adminFolder && CFStringHasPrefix(path, adminFolder);
  if (adminFolder) CFRelease(adminFolder);
  return WriteDictionaryToPlistFileWithMode(container, path, admin ? 0644 : 0600);
}

// The value is borrowed from the container, so a caller that keeps it past a change to the
// container must retain it.
CFTypeRef TSDictionaryGetValue(TSDictionaryRef c, CFStringRef key) {
  return c && key ? CFDictionaryGetValue(c, key) : nullptr;
}

// Tells a missing key from a present one. On NO the caller's variable is left untouched, and value
// may be null when only presence matters.
BOOL TSDictionaryGetValueIfPresent(TSDictionaryRef c, CFStringRef key, CFTypeRef *value) {
  if (!c || !key) return NO;
  const void *v = nullptr;
  if (!CFDictionaryGetValueIfPresent(c, key, &v)) return NO;
  if (value) *value = v;
  return YES;
}

void TSDictionarySetValue(TSDictionaryRef c, CFStringRef key, CFTypeRef value) {
  if (!c || !key) return;
  if (value) CFDictionarySetValue(c, key, value);
  else CFDictionaryRemoveValue(c, key);
}

void TSDictionaryRemoveValue(TSDictionaryRef c, CFStringRef key) {
  if (c && key) CFDictionaryRemoveValue(c, key);
}

BOOL TSDictionaryContainsKey(TSDictionaryRef c, CFStringRef key) {
  return c && key && CFDictionaryContainsKey(c, key) ? YES : NO;
}

// ---- Records ----------------------------------------------------------------------------

PDEControlData *PDEControlDataGetByID(TSControlTableRef table, int controlID) {
  if (!table) return nullptr;
  // A linear search in which the first row with the ID wins. The rows are held by unique_ptr, so
  // the returned address stays good when the vector grows, until the table is destroyed.
  for (auto &row : table->rows)
    if (row->controlID == controlID) return &row->data;
  return nullptr;
}

PDEControlData *PDEControlDataGetByIndex(TSControlTableRef table, int index) {
  // The size is cast to int so that a negative index is compared as a signed number; with 3 rows,
  // indexes 0 to 2 pass.
  if (!table || index < 0 || index >= static_cast<int>(table->rows.size())) return nullptr;
  return &table->rows[index]->data;
}

int PDEControlDataTblGetCount(TSControlTableRef table) { return table ? static_cast<int>(table->rows.size()) : 0; }

CFStringRef PDEControlDataKey(PDEControlData *record) { return record ? Row(record)->key : nullptr; }
OSType PDEControlDataKind(PDEControlData *record) { return record ? Row(record)->kind : 0; }
View *PDEControlDataControl(PDEControlData *record) { return record ? Row(record)->control : nullptr; }
// Looks at the record's flag alone, whereas PDEControlDataIsEnabled below also asks the control.
BOOL PDEControlDataInitEnable(PDEControlData *record) { return record && record->enabled ? YES : NO; }

BOOL PDEControlDataIsEnabled(PDEControlData *record) {
  if (!record) return NO;
  // A row whose view is missing or is not a Control has no state of its own to ask, so the
  // record's flag alone decides.
  auto *c = dynamic_cast<Control *>(Row(record)->control);
  return record->enabled && (!c || c->IsEnabled()) ? YES : NO;
}

int PDEControlDataGetIntValue(PDEControlData *record, int) {
  if (!record) return 0;
  Refresh(record);
  return record->value ? 1 : 0;
}

// The value goes in as given and is folded to 0 or 1 when read back through
// PDEControlDataGetIntValue.
void PDEControlDataSetIntValue(PDEControlData *record, int value, int) {
  if (!record) return;
  record->value = value;
  Show(record);
}

TextInfo *PDEControlDataTextInfo(PDEControlData *record) { return record ? record->textRules : nullptr; }

CFStringRef PDEControlDataGetPPDValueString(PDEControlData *record, int) {
  if (!record) return nullptr;
  // The one-argument form reads the record, so the control has to be copied into it first.
  Refresh(record);
  return PDEControlDataGetPPDValueString(record);
}

void PDEControlDataSetValueString(PDEControlData *record, CFStringRef text) {
  // A null text is ignored and does not clear the control; an empty string has to be passed for
  // that.
  if (!record || !text) return;
  PDEControlDataSetPPDValueString(record, text);
  Show(record);
}

void PDEControlDataSetDefault(PDEControlData *record) {
  if (!record) return;
  PDEControlDataSetDefaultSetting(record);
  Show(record);
}

// ---- Ticket -----------------------------------------------------------------------------

BOOL CoreJobTicketValueCompareArgument(CFStringRef keyword, CFStringRef choice, TSSessionRef session) {
  CFStringRef value = nullptr;
  // No session value for the keyword counts as "not equal", not as an error. The comparison uses
  // no options, so it is case-sensitive.
  if (!keyword || !choice || PDECustomGetJobTicketPPDDict(session, keyword, &value) != 0 || !value) return NO;
  return CFStringCompare(value, choice, 0) == kCFCompareEqualTo ? YES : NO;
}

CFStringRef CoreJobTicketGetPpdAliasArgument(CFStringRef keyword, TSSessionRef session) {
  CFStringRef value = nullptr;
  ppd_file_t *ppd = nullptr;
  if (!keyword || PDECustomGetJobTicketPPDDict(session, keyword, &value) != 0 || !value) return nullptr;
  // The result code is not needed here: ppd starts as null and is tested before use.
  GetPPDReference(session, &ppd);
  return ppd ? PDECustomGetPPDAliasItem(keyword, value, ppd, session) : nullptr;
}

CFStringRef CopyPPDDefaultItem(TSSessionRef session, CFStringRef keyword) {
  ppd_file_t *ppd = nullptr;
  if (!keyword || GetPPDReference(session, &ppd) != 0 || !ppd) return nullptr;
  // Already a new string.
  return PDECustomGetPPDDefaultItem(keyword, ppd, session);
}

// ---- Run-time controls ------------------------------------------------------------------

std::unique_ptr<TextField> TSCreateEditText(BOOL masked, NSRect frame) {
  std::unique_ptr<TextField> field = masked ? std::make_unique<SecureTextField>(frame) : std::make_unique<TextField>(frame);
  field->SetEditable(true);
  field->SetBordered(true);
  return field;
}

std::unique_ptr<PopUpButton> TSCreatePopUpButton(NSRect frame) { return std::make_unique<PopUpButton>(frame); }

std::unique_ptr<Matrix> TSCreateRadioButton(int rows, NSRect frame) {
  auto matrix = std::make_unique<Matrix>(frame);
  for (int i = 0; i < rows; ++i) matrix->AddCell("");
  // The first cell is selected so that a new group starts with a choice; with 0 rows there is
  // nothing to select.
  if (rows > 0) matrix->SelectCellAtRow(0);
  return matrix;
}

std::unique_ptr<TextField> TSCreateStaticText(NSRect frame) { return std::make_unique<TextField>(frame); }

// The offsets are relative to the present origin: a control at (20, 100) moved by (0, -24) ends at
// (20, 76), and a second call moves it again.
void TSMoveControl(View *control, int, double dx, double dy) {
  if (!control) return;
  NSRect f = control->Frame();
  control->SetFrameOrigin(CGPointMake(f.origin.x + dx, f.origin.y + dy));
}

void TSStaticTextSetEnable(TextField *label, BOOL enabled) {
  if (label) label->SetEnabled(enabled);
}

void CCControlSetIcon(View *control, CGImageRef image) {
  // Views that are neither an image view nor a button are left as they are.
  if (auto *iv = dynamic_cast<ImageView *>(control)) iv->SetImage(image);
  else if (auto *b = dynamic_cast<Button *>(control)) b->SetImage(image);
}

CGImageRef GetIconRefArgument(CFStringRef name, CFStringRef folder, CFStringRef subfolder, OSType type) {
  if (!name) return nullptr;
  CFStringRef iconFolder = PDECoreCopyIconDirectoryPathString();
  if (!iconFolder) return nullptr;
  std::string file = tessaro::ToUTF8(name);
  // The parts are joined as they come, so folder and subfolder must bring their own trailing
  // slash: "a/", "b/" and "tray" give <icons>/a/b/tray, to which ".icns" is added below.
  std::string path = tessaro::ToUTF8(iconFolder) + "/" + TSCopyUTF8(folder) + TSCopyUTF8(subfolder) + file;
  CFRelease(iconFolder);
  // The name must be a single path component; one that is empty or holds a slash or ".." is
  // refused before a file is touched.
  if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos) return nullptr;
  // A dot anywhere in the name counts as an extension, so "tray.v2" is looked up as it stands.
  if (file.find('.') == std::string::npos) path += ".icns";
  IconRef icon = nullptr;
  if (TessaroRegisterIconRefFromPath(kOutputIconCreator, type, path.c_str(), &icon) != noErr || !icon) return nullptr;
  CGImageRef image = TessaroIconRefGetImage(icon);
  // Retained before the icon is unregistered, so that the caller's reference does not depend on
  // the registration.
  if (image) CGImageRetain(image);
  UnregisterIconRef(kOutputIconCreator, type);
  return image;
}

CGImageRef GetSystemIconRefArgument(OSType type) { return CreateSystemIconImage(type); }

// ---- 64-bit forms of core services -------------------------------------------------------

struct TSWaitHandle {
  // Window and button are borrowed and must outlive the handle, because WaitMessageEnd uses both.
  appkit::WaitWindow *window;
  appkit::Button *ok;
  // The button's state before the wait. With two nested waits the inner one stores false, so
  // ending them in reverse order keeps OK dimmed until the outer one ends.
  bool okWasEnabled;
};

TSWaitRef WaitMessageStart(TSView *dialog, appkit::WaitWindow *waitWindow, int flag, appkit::Button *okButton) {
  (void)flag;
  if (!waitWindow) return nullptr;
  // The state is captured here, before the next statement dims the button; the other way round it
  // would be stored as disabled and stay so after the wait.
  auto *h = new TSWaitHandle{waitWindow, okButton, okButton && okButton->IsEnabled()};
  if (okButton) okButton->SetEnabled(false);
  CFBundleRef bundle = tsfw::PanelBundle();
  CFStringRef message =
      bundle ? CFBundleCopyLocalizedString(bundle, CFSTR("WaitMessage"), CFSTR("WaitMessage"), CFSTR("Localizable")) : nullptr;
  // Without a panel bundle the bare key is shown as the message.
  waitWindow->Start(dialog ? dialog->GetWindow() : nullptr, message ? tessaro::ToUTF8(message) : "WaitMessage");
  if (message) CFRelease(message);
  return h;
}

// Deletes the handle, so it may be passed once; null, which the start returns without a wait
// window, is accepted.
void WaitMessageEnd(TSWaitRef h) {
  if (!h) return;
  h->window->End();
  if (h->ok) h->ok->SetEnabled(h->okWasEnabled);
  delete h;
}

CFDictionaryRef MyPListCreateCustomInfoDictionary(CFStringRef jobTicketKey, CFStringRef rootKey, TSSessionRef session) {
  (void)session;
  return MyPListCreateCustomInfoDictionary(jobTicketKey, rootKey);
}

// ---- Helpers ----------------------------------------------------------------------------

std::string TSCopyUTF8(CFStringRef text) { return tessaro::ToUTF8(text); }

void CoArrayAddObject(CFMutableArrayRef array, CFTypeRef object) {
  // A CF array with the standard callbacks cannot hold NULL, so a missing object is skipped.
  if (array && object) CFArrayAppendValue(array, object);
}

// A null label still adds a line of blanks, which keeps labels level with values. Indent 2 with
// "Copies" gives "  Copies".
void MakeSummaryLabelWithIndent(CFMutableArrayRef labels, CFStringRef label, int indent, int) {
  if (!labels) return;
  CFMutableStringRef text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  for (int i = 0; i < indent; ++i) CFStringAppend(text, CFSTR(" "));
  if (label) CFStringAppend(text, label);
  CFArrayAppendValue(labels, text);
  CFRelease(text);
}

CFStringRef TSChangePasswordMaskString(CFStringRef text) {
  // The characters are held in a SecureString while the mask is made, and only the mask goes into
  // the new string, which the caller releases.
  SecureString secret;
  secret.AssignCFString(text);
  std::string mask = secret.Mask();
  return tsfw::NewString(mask);
}

// A missing key, a value of another type and a stored false all give false; use the form below to
// tell them apart.
Boolean CFDictionaryGetBoolean(CFDictionaryRef dict, CFStringRef key) {
  Boolean value = false;
  return CFDictionaryGetBooleanIfPresent(dict, key, &value) && value;
}

Boolean CFDictionaryGetBooleanIfPresent(CFDictionaryRef dict, CFStringRef key, Boolean *out) {
  if (!dict || !key) return false;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  // Only a real CFBoolean counts: a CFNumber 1 is refused, and out is then left unchanged.
  if (!v || CFGetTypeID(v) != CFBooleanGetTypeID()) return false;
  if (out) *out = CFBooleanGetValue(static_cast<CFBooleanRef>(v));
  return true;
}

int MyShowSimpleAlertArgument(int kind, CFStringRef messageKey, int, TSSessionRef) {
  Alert alert;
  alert.SetAlertStyle(kind == 2 ? AlertStyle::kWarning : AlertStyle::kInformational);
  CFBundleRef bundle = tsfw::PanelBundle();
  // Both branches give a reference of our own, a copy or a retained key, so that the one release
  // below fits either.
  CFStringRef text = bundle && messageKey ? CFBundleCopyLocalizedString(bundle, messageKey, messageKey, CFSTR("Localizable"))
                                          : (messageKey ? static_cast<CFStringRef>(CFRetain(messageKey)) : nullptr);
  alert.SetMessageText(tessaro::ToUTF8(text));
  if (text) CFRelease(text);
  alert.AddButtonWithTitle("OK");
  return alert.RunModal() == kAlertFirstButtonReturn ? 1 : 2;
}

void TSBuildSummary(TSView *view, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  if (!view || !labels || !values) return;
  const _SummaryKeyTable *row = view->CMSummaryTable();
  // The table ends at the row whose controlID is 0. The loop stops on that row, so it can still be
  // examined afterwards.
  for (; row && row->controlID != 0; ++row) {
    PDEControlData *record = PDEControlDataGetByID(view->ControlTable(), row->controlID);
    // A row without a control of its own is the view's custom lines only.
    if (record) {
      CFStringRef label = view->SpLocalizedString(row->labelKey);
      MakeSummaryLabelWithIndent(labels, label, indent ? 2 : 0, 0);
      CFStringRef value = nullptr;
      CFStringRef owned = nullptr;
      // Needed because record->text is read directly below, without a getter that would refresh
      // it.
      Refresh(record);
      View *control = PDEControlDataControl(record);
      // This test has to come before the one on the kind: a secure field of kind 'eutx' would
      // otherwise be listed in plain text.
      if (dynamic_cast<SecureTextField *>(control)) {
        // A secret is summarised by its mask only.
        value = owned = TSChangePasswordMaskString(record->text);
      } else if (PDEControlDataKind(record) == 'eutx') {
        value = record->text;
      } else if (record->option) {
        value = PDEControlDataGetPPDAliasString(record);
      } else if (auto *b = dynamic_cast<Button *>(control)) {
        value = view->SpLocalizedString(b->State() == kStateOn ? CFSTR("On") : CFSTR("Off"));
      }
      // Exactly one value follows the one label added above, an empty one if no branch matched;
      // readers pair the two arrays by index.
      CFArrayAppendValue(values, value ? value : CFSTR(""));
      if (owned) CFRelease(owned);
    }
    // The view's own lines come after the row's standard line and must also add labels and values
    // in pairs.
    if (row->custom) view->CMSummary(row, labels, values, indent);
  }
  // An end row marked custom: the view builds all its lines itself.
  if (row && row->custom) view->CMSummary(row, labels, values, indent);
}
