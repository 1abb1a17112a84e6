// The device information window and the read of the installed options.
#include "device_window.h"

#include "device_subwindows.h"

#include <cups/ppd.h>

#include <algorithm>
#include <cstring>

#include "controls/control_utils.h"
#include "controls/ppd_ui_option.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "device_address.h"
#include "dialogs/wait_dialog.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"
#include "wake.h"

// Runs the device information window: it loads the nib window, lists the PPD's installable
// options, and compares the queue's values with those read from the printer. Opening fills the
// view from the PrinterInfo, finds the controls in this table's order, and fills the process-wide
// option records while building the list. The comparison relies on those records, so the list has
// to be built first. Command events then start a read over SNMP, open a sub-window modally or
// close the window. A complete read is stored in the user's list and compared again when the
// window is next opened.
extern "C" const DeviceControlRow kDeviceControlTable[kDeviceControlCount] = {
    {5003, TESSARO_FOURCC('d', 'a', 't', 'b')}, {5054, TESSARO_FOURCC('p', 'i', 'c', 't')},
    {5031, TESSARO_FOURCC('s', 't', 'x', 't')}, {5041, TESSARO_FOURCC('s', 't', 'x', 't')},
    {5000, TESSARO_FOURCC('s', 't', 'x', 't')}, {5002, TESSARO_FOURCC('s', 't', 'x', 't')},
    {5021, TESSARO_FOURCC('s', 't', 'x', 't')}, {5006, TESSARO_FOURCC('p', 'u', 's', 'h')},
    {5007, TESSARO_FOURCC('p', 'u', 's', 'h')}, {5008, TESSARO_FOURCC('p', 'u', 's', 'h')},
    {5009, TESSARO_FOURCC('p', 'u', 's', 'h')}, {5011, TESSARO_FOURCC('p', 'u', 's', 'h')},
    {5010, TESSARO_FOURCC('p', 'u', 's', 'h')}, {5022, TESSARO_FOURCC('i', 'c', 'o', 'n')},
    {5001, TESSARO_FOURCC('s', 'e', 'p', 'a')}, {5005, TESSARO_FOURCC('s', 'e', 'p', 'a')},
    {5030, TESSARO_FOURCC('g', 'r', 'p', 'b')}, {5040, TESSARO_FOURCC('g', 'r', 'p', 'b')},
    {5020, TESSARO_FOURCC('g', 'r', 'p', 'b')},
};

namespace {

const OSType kCoreSignature = TESSARO_FOURCC('T', 'S', 'C', 'o');
const CFStringRef kInstallableOptionsKey = CFSTR("InstallableOptions");
const CFStringRef kAcquireInfoDateKey = CFSTR("AcquireInfoDate");
enum : OSStatus { kPropertyNotSupported = -4979 };
// Command codes the window's event handler answers to. The last four have the same effect there:
// they close the window.
enum : UInt32 {
  kCmdRead = TESSARO_FOURCC('O', 'p', 'i', 'n'),
  kCmdVersion = TESSARO_FOURCC('S', 'v', 'e', 'r'),
  kCmdAdvanced = TESSARO_FOURCC('A', 'd', 's', 'e'),
  kCmdWakeOnLan = TESSARO_FOURCC('W', 'o', 'n', 'l'),
  kCmdNot = TESSARO_FOURCC('n', 'o', 't', '!'),
  kCmdOK = TESSARO_FOURCC('o', 'k', ' ', ' '),
  kCmdQuit = TESSARO_FOURCC('q', 'u', 'i', 't'),
  kCmdClose = TESSARO_FOURCC('c', 'l', 'o', 's'),
};

// position is an index into the control table, not a control ID. The slots are null before
// embedding and after closing, so callers test the result.
ControlRef Ctl(DeviceView *v, int position) { return v->controls[position]; }

template <typename T>
T Typed(CFDictionaryRef dict, CFStringRef key, CFTypeID type) {
  // Accepting a null dictionary lets lookups be nested without checks between them. The result is
  // borrowed from the dictionary, and T has to fit the type ID, because the cast itself checks
  // nothing.
  if (!dict || !key) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  return v && CFGetTypeID(v) == type ? static_cast<T>(v) : nullptr;
}

// The fallback covers a missing dictionary, a missing key and a value that is not a boolean, so an
// incomplete PrinterInfo still gives a defined answer.
Boolean BoolOr(CFDictionaryRef dict, CFStringRef key, Boolean fallback) {
  CFBooleanRef b = Typed<CFBooleanRef>(dict, key, CFBooleanGetTypeID());
  return b ? CFBooleanGetValue(b) : fallback;
}

CFStringRef CreateUtf8(const char *text) {
  return text ? CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8) : nullptr;
}

// Retains the new value before releasing the old one, so assigning a slot its own string does not
// free it. Passing null clears the slot.
void SetOwned(CFStringRef &slot, CFStringRef value) {
  if (value) CFRetain(value);
  if (slot) CFRelease(slot);
  slot = value;
}

// The localized text of key in the "Core" table, or NULL when the table
// does not have it (empty, or the key itself).
CFStringRef CopyLocalized(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  if (!bundle) return nullptr;
  CFStringRef text = CFBundleCopyLocalizedString(bundle, key, nullptr, CFSTR("Core"));
  // With no default given, CFBundle hands back the key for a missing entry, which is why equality
  // with the key counts as not found.
  if (text && (CFStringGetLength(text) == 0 || CFStringCompare(text, key, 0) == kCFCompareEqualTo)) {
    CFRelease(text);
    text = nullptr;
  }
  return text;
}

// The translation with its one object conversion ("%@" or "%1$@") taken
// by date. A translation with any other conversion is not used as a format:
// the key's own text is shown instead.
CFStringRef CreateDateText(CFStringRef format, CFStringRef key, CFStringRef date) {
  CFMutableStringRef out = CFStringCreateMutable(kCFAllocatorDefault, 0);
  const CFIndex n = CFStringGetLength(format);
  // The date may be inserted once. A second object conversion falls into the last branch, and the
  // key is returned instead.
  bool used = false;
  for (CFIndex i = 0; i < n; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(format, i);
    if (c != '%') {
      CFStringAppendCharacters(out, &c, 1);
      continue;
    }
    // Number of characters after the percent sign, checked before looking ahead. In "Read %1$@"
    // the sign is at index 5 of 9, so rest is 3, just enough for "1$@".
    CFIndex rest = n - i - 1;
    UniChar c1 = rest > 0 ? CFStringGetCharacterAtIndex(format, i + 1) : 0;
    // A doubled percent sign stands for one literal percent sign; the extra step skips the second.
    if (c1 == '%') {
      CFStringAppendCharacters(out, &c, 1);
      ++i;
    } else if (c1 == '@' && !used) {
      CFStringAppend(out, date);
      used = true;
      ++i;
    } else if (rest >= 3 && !used && c1 == '1' && CFStringGetCharacterAtIndex(format, i + 2) == '$' &&
               CFStringGetCharacterAtIndex(format, i + 3) == '@') {
      CFStringAppend(out, date);
      used = true;
      // Skips "1$@"; the loop's own increment then moves to the character after it.
      i += 3;
    } else {
      // Reached for conversions such as "%d" and for a percent sign at the very end. The
      // half-built text is dropped, and the key is retained so that the caller can release either
      // result the same way.
      CFRelease(out);
      return static_cast<CFStringRef>(CFRetain(key));
    }
  }
  return out;
}

CFStringRef CreateNowText() { return CreateTimeFormatCFString(kCFDateFormatterShortStyle, kCFDateFormatterShortStyle); }

// Null means an empty line. The view keeps its own reference to the text, which is released when
// the window closes, so the caller may release its copy at once.
void ShowMessage(DeviceView *v, CFStringRef text) {
  if (!text) text = CFSTR("");
  SetOwned(v->message, text);
  if (ControlRef c = Ctl(v, kDeviceCtlMessage)) SetStaticTextCFString(c, text, true);
}

void ShowWarning(DeviceView *v, bool show) {
  if (ControlRef c = Ctl(v, kDeviceCtlWarning)) show ? ShowControl(c) : HideControl(c);
}

void ShowIf(ControlRef c, bool show) {
  if (c) show ? ShowControl(c) : HideControl(c);
}

void EnableIf(ControlRef c, bool enable) {
  if (c) enable ? EnableControl(c) : DisableControl(c);
}

// "DialogType" of the section is "1M"; with a session, a conditional value
// list is resolved first.
bool DialogTypeIs1M(CFDictionaryRef info, CFStringRef section, PMPrintSession conditional = nullptr) {
  CFDictionaryRef dict = Typed<CFDictionaryRef>(info, section, CFDictionaryGetTypeID());
  CFTypeRef value = dict ? CFDictionaryGetValue(dict, CFSTR("DialogType")) : nullptr;
  CFStringRef type = conditional ? MyCSTResolveConditionalString(value, conditional)
                                 : Typed<CFStringRef>(dict, CFSTR("DialogType"), CFStringGetTypeID());
  return type && CFStringCompare(type, CFSTR("1M"), kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// The choice's text of the ticket's value of keyword, NULL when unknown.
CFStringRef CopyChoiceText(PMPrintSession session, const char *keyword) {
  ppd_file_t *ppd = nullptr;
  CFStringRef value = nullptr;
  CFStringRef key = CreateUtf8(keyword);
  OSStatus got = PDECustomGetJobTicketPPDDict(session, key, &value);
  CFRelease(key);
  if (got != 0 || !value || GetPPDReference(session, &ppd) != 0 || !ppd) return nullptr;
  char choice[PPD_MAX_NAME];
  if (!CFStringGetCString(value, choice, sizeof choice, kCFStringEncodingUTF8)) return nullptr;
  // An option the PPD lacks gives null from ppdFindOption, which ppdFindChoice accepts and answers
  // with null.
  ppd_choice_t *c = ppdFindChoice(ppdFindOption(ppd, keyword), choice);
  return c ? CreateUtf8(c->text) : nullptr;
}

// The stored read against the queue's values (the records' current values).
void ShowStoredState(DeviceView *v) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(v->session);
  if (!user) return;
  CFDictionaryRef stored = Typed<CFDictionaryRef>(user, kInstallableOptionsKey, CFDictionaryGetTypeID());
  if (!stored || !pOptData) {
    CFRelease(user);
    return;
  }
  CFStringRef date = Typed<CFStringRef>(stored, kAcquireInfoDateKey, CFStringGetTypeID());
  bool match = true;
  for (SInt32 i = 0; i < iNumOfInstallableOptionKeys; ++i) {
    const InstallableOptionRecord &r = pOptData[i];
    if (!r.keyword) continue;
    CFStringRef s = Typed<CFStringRef>(stored, r.keyword, CFStringGetTypeID());
    // An option that was not stored does not count against the match. A stored value without a
    // queue value to compare it with does count, as does a different one; letter case is ignored.
    if (s && (!r.currentValue || CFStringCompare(s, r.currentValue, kCFCompareCaseInsensitive) != kCFCompareEqualTo))
      match = false;
  }
  CFStringRef text = nullptr;
  if (match) {
    CFStringRef format = CopyLocalized(CFSTR("SetteingMatchDate"));
    // Without a stored date no text is made, and ShowMessage then empties the line.
    if (format && date) text = CreateDateText(format, CFSTR("SetteingMatchDate"), date);
    if (format) CFRelease(format);
    ShowWarning(v, false);
  } else {
    for (SInt32 i = 0; i < iNumOfInstallableOptionKeys; ++i) {
      InstallableOptionRecord &r = pOptData[i];
      if (!r.keyword || !r.currentValue) continue;
      CFStringRef s = Typed<CFStringRef>(stored, r.keyword, CFStringGetTypeID());
      if (!s) continue;
      // Keeps the stored value in the record and flags the rows that differ. The flag makes the
      // list show its warning icon once it is rebuilt.
      SetOwned(r.acquiredValue, s);
      r.mismatch = CFStringCompare(r.currentValue, s, kCFCompareCaseInsensitive) != kCFCompareEqualTo;
    }
    if (CFStringRef format = CopyLocalized(CFSTR("SetteingMismatchDate"))) {
      if (date) text = CreateDateText(format, CFSTR("SetteingMismatchDate"), date);
      CFRelease(format);
    } else {
      text = CopyLocalized(CFSTR("SetteingMismatch"));
    }
    ShowWarning(v, true);
  }
  ShowMessage(v, text);
  if (text) CFRelease(text);
  CFRelease(user);
}

}  // namespace

extern "C" {

// Fails rather than cutting the text short. On false the buffer is not terminated and must not be
// read as a string.
Boolean GetUTF8String(CFStringRef string, char *buffer, CFIndex size) {
  if (!string || !buffer || size <= 0) return false;
  CFIndex used = 0;
  const CFIndex length = CFStringGetLength(string);
  // size - 1 leaves room for the terminator. The call returns the number of characters converted,
  // so a shortfall means the text did not fit: a two-byte character with a buffer of 2 has one
  // byte available, converts 0 of 1, and is refused.
  CFIndex converted = CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                                       reinterpret_cast<UInt8 *>(buffer), size - 1, &used);
  if (converted != length) return false;
  buffer[used] = '\0';
  return true;
}

Boolean DeviceViewIsWindowOpen(DeviceView *view) { return view && view->window; }

// Fills controls[] in table order, which is what makes a table position usable as an index. A
// single missing control fails the whole call, and the opening function then closes the window
// again.
OSStatus DeviceViewEmbedControls(DeviceView *view) {
  if (!view || !view->window) return paramErr;
  for (int i = 0; i < kDeviceControlCount; ++i) {
    ControlID id = {kCoreSignature, kDeviceControlTable[i].controlID};
    view->controls[i] = nullptr;
    if (GetControlByID(view->window, &id, &view->controls[i]) != 0) return paramErr;
  }
  return 0;
}

}  // extern "C"

namespace {

constexpr OSType kViewTag = TESSARO_FOURCC('D', 'v', 'V', 'w');

// The list's item-data callback: the view's own answers, the warning icon
// registered from its file.
OSStatus OptionListItemData(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                            DataBrowserItemDataRef itemData, Boolean setValue) {
  // The toolbox passes just the browser control, so the view is fetched from the property that
  // BindOptionList sets.
  DeviceView *view = nullptr;
  if (GetControlProperty(browser, kPDECoreControlSignature, kViewTag, sizeof view, nullptr, &view) != 0 || !view)
    return errDataBrowserItemNotFound;
  CFStringRef text = nullptr, icon = nullptr;
  // text and icon come back as owned strings, and are released at the end of this callback
  // whatever the status.
  OSStatus status = DeviceViewBrowserSetGetItemData(view, static_cast<SInt32>(item), property, setValue, &text, &icon);
  if (status == 0 && !setValue) {
    if (text) SetDataBrowserItemDataText(itemData, text);
    if (icon) {
      CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, icon, kCFURLPOSIXPathStyle, false);
      IconRef ref = nullptr;
      if (url && MyRegisterIconRefFromURL(kPDECoreControlSignature, kViewTag, url, &ref) == 0 && ref) {
        SetDataBrowserItemDataIcon(itemData, ref);
        ReleaseIconRef(ref);
      }
      if (url) CFRelease(url);
    }
  }
  for (CFStringRef str : {text, icon})
    if (str) CFRelease(str);
  // A bad row is reported in Data Browser's own terms; other codes, including the one for an
  // unknown column, go through unchanged.
  return status == paramErr ? errDataBrowserItemNotFound : status;
}

// The list's columns (when the nib gave none) and its callback, once per window.
void BindOptionList(DeviceView *view, ControlRef list) {
  // Set before the callbacks, because the item-data callback needs this property to find the view.
  SetControlProperty(list, kPDECoreControlSignature, kViewTag, sizeof view, &view);
  // ids[i] goes with types[i]: the category column can carry an icon, for the mismatch warning,
  // while the value column is plain text.
  const DataBrowserPropertyID ids[] = {TESSARO_FOURCC('c', 'a', 't', 'e'), TESSARO_FOURCC('o', 'p', 'v', 'a')};
  const DataBrowserPropertyType types[] = {kDataBrowserIconAndTextType, kDataBrowserTextType};
  AddDataBrowserColumnsIfNone(list, ids, types, 2);
  DataBrowserCallbacks callbacks = {};
  // The version has to be filled in before InitDataBrowserCallbacks, which uses it to decide how
  // to initialize the structure.
  callbacks.version = kDataBrowserLatestCallbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = OptionListItemData;
  SetDataBrowserCallbacks(list, &callbacks);
}

}  // namespace

extern "C" {

// Answers one cell of the list and, as a side effect, fills the record's keyword or current value
// the first time it is asked. text and icon may be null when just that side effect is wanted.
// Strings that are returned belong to the caller.
OSStatus DeviceViewBrowserSetGetItemData(DeviceView *view, SInt32 row, OSType property, Boolean setValue,
                                         CFStringRef *text, CFStringRef *icon) {
  if (text) *text = nullptr;
  if (icon) *icon = nullptr;
  if (!view) return paramErr;
  if (property != TESSARO_FOURCC('c', 'a', 't', 'e') && property != TESSARO_FOURCC('o', 'p', 'v', 'a'))
    return kPropertyNotSupported;
  // A set request is acknowledged without changing anything, so the list is for display.
  if (setValue) return 0;
  ppd_file_t *ppd = nullptr;
  SInt32 count = 0;
  ppd_option_t *options =
      GetPPDReference(view->session, &ppd) == 0 ? DeviceViewGetPpdOptionGroup(ppd, &count) : nullptr;
  // Rows count from 1 while both arrays count from 0. The row is checked against the PPD's options
  // and against the records, since the two counts can differ: with 5 options and 4 records, row 5
  // is refused.
  if (!options || !pOptData || row < 1 || row > count || row > iNumOfInstallableOptionKeys) return paramErr;
  ppd_option_t &option = options[row - 1];
  InstallableOptionRecord &r = pOptData[row - 1];
  // PPD texts come from libcups in UTF-8 already.
  if (property == TESSARO_FOURCC('c', 'a', 't', 'e')) {
    if (!r.keyword) r.keyword = CreateUtf8(option.keyword);
    if (text) *text = CreateUtf8(option.text);
    // The icon is a file path, not an image; the callback turns it into an icon reference. Rows
    // without a mismatch leave it null.
    if (r.mismatch && icon) {
      CFStringRef folder = PDECoreCopyIconDirectoryPathString();
      if (folder) {
        *icon = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"), folder,
                                         CFSTR("Warning.icns"));
        CFRelease(folder);
      }
    }
    return 0;
  }
  CFStringRef keyword = CreateUtf8(option.keyword);
  ppd_choice_t *choice = DeviceViewGetPpdOption(ppd, keyword, row);
  if (choice) {
    // Set just while empty, so a value taken earlier stays for the life of the record, even if the
    // option's choice changes later.
    if (!r.currentValue) r.currentValue = CreateUtf8(choice->choice);
    if (text) *text = CreateUtf8(choice->text);
  } else if (CFStringRef item = PDECustomGetPPDDefaultItem(keyword, ppd, view->session)) {
    if (!r.currentValue) r.currentValue = static_cast<CFStringRef>(CFRetain(item));
    char name[PPD_MAX_NAME];
    ppd_choice_t *c = CFStringGetCString(item, name, sizeof name, kCFStringEncodingUTF8)
                          ? ppdFindChoice(&option, name)
                          : nullptr;
    // Prefers the PPD's wording and falls back to the raw default item when the PPD has no such
    // choice. That item is retained, because the reference held here is released next.
    if (text) *text = c ? CreateUtf8(c->text) : static_cast<CFStringRef>(CFRetain(item));
    CFRelease(item);
  }
  CFRelease(keyword);
  return 0;
}

OSStatus DeviceViewBrowserAddItem(DeviceView *view) {
  if (!view) return paramErr;
  ControlRef list = Ctl(view, kDeviceCtlList);
  if (!list) return 0;
  // Binding precedes adding rows, so the callback and the view are in place when the list asks for
  // its cells.
  BindOptionList(view, list);
  // The old rows are removed first, which lets this be called again whenever values or mismatch
  // flags have changed, without duplicate rows.
  RemoveDataBrowserItems(list, kDataBrowserNoItem, 0, nullptr, kDataBrowserItemNoProperty);
  ppd_file_t *ppd = nullptr;
  SInt32 count = 0;
  if (GetPPDReference(view->session, &ppd) == 0 && DeviceViewGetPpdOptionGroup(ppd, &count) && count > 0 && pOptData) {
    // Rows 1..n, one per installable option the records have. The records
    // take their keyword and queue value as the rows are first asked for,
    // here, whether or not a row is ever drawn: the read goes by them.
    ItemCount rows = static_cast<ItemCount>(std::min(count, iNumOfInstallableOptionKeys));
    for (ItemCount row = 1; row <= rows; ++row)
      for (OSType property : {TESSARO_FOURCC('c', 'a', 't', 'e'), TESSARO_FOURCC('o', 'p', 'v', 'a')})
        DeviceViewBrowserSetGetItemData(view, static_cast<SInt32>(row), property, false, nullptr, nullptr);
    // With no item array given, Data Browser numbers the new items 1 to rows, and those IDs are
    // the row numbers the item-data function expects.
    if (rows > 0) AddDataBrowserItems(list, kDataBrowserNoItem, rows, nullptr, kDataBrowserItemNoProperty);
  }
  Draw1Control(list);
  return 0;
}

OSStatus DeviceViewUpdateWindow(DeviceView *view) {
  if (!view || !view->window) return 0;
  // A sub-window's button is disabled while its window is open, so it cannot be opened twice.
  // Calling this again after the window has closed enables the button.
  EnableIf(Ctl(view, kDeviceCtlVersion), !view->versionWindow);
  EnableIf(Ctl(view, kDeviceCtlAdvanced), !view->advancedWindow);
  EnableIf(Ctl(view, kDeviceCtlWakeOnLan), !view->wolWindow);
  struct {
    int position;
    CFStringRef text;
  } texts[] = {{kDeviceCtlModelName, CreateNickNameCFStringFromPPDArgument(view->session)},
               {kDeviceCtlInputSlot, CopyChoiceText(view->session, "TSInputSlot")},
               {kDeviceCtlOutputBin, CopyChoiceText(view->session, "OutputBin")}};
  for (auto &t : texts) {
    // An unknown text empties the field instead of leaving an old one. The string is released
    // whether or not the control exists.
    if (ControlRef c = Ctl(view, t.position)) SetStaticTextCFString(c, t.text ? t.text : CFSTR(""), true);
    if (t.text) CFRelease(t.text);
  }
  DeviceViewBrowserAddItem(view);
  DeviceViewRebuildPictureLayers(view);
  return 0;
}

// Returns 0 when the device window is up. It also returns -1 when the PrinterInfo asks for the
// version window alone, so a nonzero result does not mean that nothing was opened.
OSStatus DeviceViewOpenWindowArgument(DeviceView *view, PMPrintSession session) {
  if (!view) return paramErr;
  if (view->window) return -1;
  // Set before anything else, since the option table, the list and the sub-windows take the
  // session from the view.
  view->session = session;
  // The records are process-wide: clear them only when the table is new,
  // so a second print dialog's window keeps the first one's state.
  const bool fresh = pOptData == nullptr;
  DeviceViewCreateInstallableOptionGroup(view);
  if (fresh && pOptData)
    for (SInt32 i = 0; i < iNumOfInstallableOptionKeys; ++i) {
      InstallableOptionRecord &r = pOptData[i];
      r.mismatch = false;
      SetOwned(r.keyword, nullptr);
      SetOwned(r.currentValue, nullptr);
      SetOwned(r.acquiredValue, nullptr);
    }

  if (!view->pictureList) view->pictureList = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  view->closeAsOK = view->coreFlag = false;
  CFStringRef model = PDECoreGetJobTicketKeyArgument(session);
  // A dictionary from an earlier opening is released before it is replaced. view->main points into
  // view->info without a reference of its own, so it is looked up afresh right after.
  if (view->info) CFRelease(view->info);
  if (view->infoCopy) CFRelease(view->infoCopy);
  view->info = MyPListCreateCustomInfoDictionary(model, CFSTR("PrinterInfo"));
  view->infoCopy = MyPListCreateCustomInfoDictionary(model, CFSTR("PrinterInfo"));
  view->main = Typed<CFDictionaryRef>(view->info, CFSTR("Main"), CFDictionaryGetTypeID());
  view->showDeviceInfo = BoolOr(view->info, CFSTR("DispDeviceInfo"), true);
  view->acquireEnabled = BoolOr(Typed<CFDictionaryRef>(view->main, CFSTR("AcquireDeviceInfo"), CFDictionaryGetTypeID()),
                                CFSTR("Enable"), true);
  if (view->pictureFolder) CFRelease(view->pictureFolder);
  // Rebuilt for each opening with the suffix "/dv/" at its end. Code that uses it appends a name
  // directly: a picture directory "/P" gives "/P/dv/".
  view->pictureFolder = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (CFStringRef pict = PDECoreCopyPictDirectoryPathString()) {
    CFStringAppend(view->pictureFolder, pict);
    CFRelease(pict);
  }
  CFStringAppend(view->pictureFolder, CFSTR("/dv/"));

  view->versionType = 0;
  if (CFDictionaryRef version = Typed<CFDictionaryRef>(view->info, CFSTR("Version"), CFDictionaryGetTypeID())) {
    // "1M" gives 1 and "2M" gives 2, in any letter case; anything else leaves 0, which hides the
    // version button and makes the version window refuse to open.
    CFStringRef type = Typed<CFStringRef>(version, CFSTR("DialogType"), CFStringGetTypeID());
    if (type && CFStringCompare(type, CFSTR("1M"), kCFCompareCaseInsensitive) == kCFCompareEqualTo)
      view->versionType = 1;
    else if (type && CFStringCompare(type, CFSTR("2M"), kCFCompareCaseInsensitive) == kCFCompareEqualTo)
      view->versionType = 2;
  }
  view->advancedFlag = DialogTypeIs1M(view->info, CFSTR("AcquireInfoSetting")) ? 1 : 0;
  view->wolFlag = 0;
  CFDictionaryRef wolMain = Typed<CFDictionaryRef>(view->main, CFSTR("WoLSetting"), CFDictionaryGetTypeID());
  // A missing WoLSetting entry counts as enabled, and so does one without an Enable value; an
  // explicit false turns the button off.
  if (!wolMain || BoolOr(wolMain, CFSTR("Enable"), true)) {
    // "WakeOnLan"/"DialogType" may be a conditional value list.
    view->wolFlag = DialogTypeIs1M(view->info, CFSTR("WakeOnLan"), session) ? 1 : 0;
  }

  if (!view->showDeviceInfo) {
    // The version window alone, as a movable modal window of its own.
    DeviceViewOpenVersionWindow(view);
    return -1;
  }

  WindowRef window = nullptr;
  OSStatus err = MyCreateWindowFromNib(CFSTR("Core"), CFSTR("DeviceView"), &window);
  if (err != 0 || !window) {
    // Closing also works without a window: it releases the dictionaries, the picture folder and
    // the option table set up above.
    DeviceViewCloseWindow(view);
    return err ? err : -1;
  }
  // Stored before the controls are looked up, because the lookup goes through view->window, and so
  // does the cleanup if the lookup fails.
  view->window = window;
  if ((err = DeviceViewEmbedControls(view)) != 0) {
    DeviceViewCloseWindow(view);
    return err;
  }
  // Visibility reflects what the PrinterInfo allows. Whether the read button can be used is
  // decided further down, from the connection.
  ShowIf(Ctl(view, kDeviceCtlRead), view->acquireEnabled);
  ShowIf(Ctl(view, kDeviceCtlVersion), view->versionType != 0);
  ShowIf(Ctl(view, kDeviceCtlAdvanced), view->advancedFlag == 1);
  ShowIf(Ctl(view, kDeviceCtlWakeOnLan), view->wolFlag == 1);

  static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
  static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
  view->windowUPP = NewEventHandlerUPP(DeviceViewWindowEventHandler);
  InstallWindowEventHandler(window, view->windowUPP, 1, kCommand, view, &view->windowHandler);
  if (ControlRef picture = Ctl(view, kDeviceCtlPicture)) {
    view->pictureUPP = NewEventHandlerUPP(DeviceViewDrawEvent);
    InstallControlEventHandler(picture, view->pictureUPP, 1, kDraw, view, &view->pictureHandler);
  }
  // Display: the list's item-data callback (DeviceViewBrowserSetGetItemData)
  // is installed here.
  DeviceViewBrowserAddItem(view);
  for (SInt32 box : {5030, 5040}) {
    ControlID cid = {kPDECoreControlSignature, box};
    ControlRef group = nullptr;
    // A group box missing from the nib is skipped; these two boxes are looked up separately from
    // the control table, under the core's control signature.
    if (GetControlByID(window, &cid, &group) == 0) SetControlThemeFont(group, kControlFontMiniSystemFont);
  }
  AutoAdjustWindowBounds(window, PDECoreGetRootWindowArgument(session));
  ShowWindow(window);
  SelectWindow(window);

  DeviceViewUpdateWindow(view);
  DeviceViewCreateMibOidTable(view);

  ControlRef read = Ctl(view, kDeviceCtlRead);
  // Three cases. With Wake-on-LAN on and connection type 1, reading is allowed even without a
  // usable address, but the stored comparison is then skipped. With a usable address, reading and
  // comparison both go ahead. Otherwise the button is disabled.
  if (IstWakeOnLanEnable(session) && GetConnectionType(session) == 1) {
    EnableIf(read, true);
    if (!PDECoreCheckIPAddress(session)) return 0;
  } else if (PDECoreCheckIPAddress(session)) {
    EnableIf(read, true);
  } else {
    EnableIf(read, false);
    return 0;
  }
  // Runs after the list was built, which filled in the queue values it compares. The list is then
  // rebuilt so that the new mismatch flags show their icons.
  ShowStoredState(view);
  DeviceViewBrowserAddItem(view);
  return 0;
}

// Reads the options from the printer behind a wait dialog, then shows one of four results: match,
// mismatch, cancelled or failed. Returns 0 for a completed read, even one with mismatches, and -1
// otherwise.
OSStatus DeviceViewRefreshOptionInfo(DeviceView *view) {
  if (!view) return -1;
  // success starts as true and can be cleared by the worker through its pointer or by the dialog
  // status below, so both have to agree for the read to count.
  Boolean success = true, mismatch = false;
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(view->session);
  CFMutableDictionaryRef results =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  bool cancelled = false;
  if (iNumOfInstallableOptionKeys > 0 && pOptData) {
    // The worker gets these by position, so order and count have to stay in step with
    // DeviceViewGetOptionInfoFromMIB. They point to locals of this function.
    void *args[] = {view, results, &mismatch, &success};
    SInt32 status = WaitDialogOpenOnNewThreadArgument(nullptr, view->session, DeviceViewGetOptionInfoFromMIB, args, 4,
                                                      0, true, true);
    cancelled = status == kWaitDialogCancelled;
    if (status != kWaitDialogDone) success = false;
  }
  // Taken once and used for both the message and the stored date, so the next opening shows the
  // same time as this one.
  CFStringRef now = CreateNowText();
  if (success) {
    CFStringRef text = nullptr;
    if (mismatch) {
      if (CFStringRef format = CopyLocalized(CFSTR("SetteingMismatchDate"))) {
        // With a translated format the date is worked in; without one the undated text
        // "SetteingMismatch" is used. A match has no undated fallback, and its message is then
        // empty.
        text = CreateDateText(format, CFSTR("SetteingMismatchDate"), now ? now : CFSTR(""));
        CFRelease(format);
      } else {
        text = CopyLocalized(CFSTR("SetteingMismatch"));
      }
      ShowWarning(view, true);
    } else {
      if (CFStringRef format = CopyLocalized(CFSTR("SetteingMatchDate"))) {
        text = CreateDateText(format, CFSTR("SetteingMatchDate"), now ? now : CFSTR(""));
        CFRelease(format);
      }
      ShowWarning(view, false);
    }
    ShowMessage(view, text);
    if (text) CFRelease(text);
  } else if (cancelled) {
    // The records and the stored read stay as they were.
    ShowMessage(view, CFSTR(""));
    ShowWarning(view, false);
  } else {
    CFStringRef text = CopyLocalized(CFSTR("CantGetInformation"));
    ShowMessage(view, text);
    if (text) CFRelease(text);
    // After a failure the read button is disabled; a cancelled read leaves it usable for another
    // try.
    EnableIf(Ctl(view, kDeviceCtlRead), false);
  }
  DeviceViewBrowserAddItem(view);
  // Only a complete read replaces what was stored.
  if (user && success && CFDictionaryGetCount(results) > 0) {
    // Added after the count test above, so a read that brought no values is not stored just for
    // its date.
    CFDictionarySetValue(results, kAcquireInfoDateKey, now ? now : CFSTR(""));
    // Replaces the earlier read as a whole, so values of options missing from this read do not
    // linger.
    CFDictionarySetValue(user, kInstallableOptionsKey, results);
    WriteUserPlistDictionaryArgument(view->session, user);
  }
  if (now) CFRelease(now);
  CFRelease(results);
  if (user) CFRelease(user);
  return success ? 0 : -1;
}

namespace {
// A sub-window runs app-modally over the device window; its button stays
// disabled while it is open. The slot is read only after the window has been
// opened into it.
void RunSubWindow(DeviceView *view, OSStatus (*open)(DeviceView *), WindowRef DeviceView::*slot) {
  // A window that was opened and already closed again leaves its slot null, and there is then
  // nothing to run a loop for.
  if (open(view) != 0 || !(view->*slot)) return;
  DeviceViewUpdateWindow(view);
  // Returns when the sub-window's close function quits the loop. By then the slot is null, so the
  // update that follows enables the button again.
  RunAppModalLoopForWindow(view->*slot);
  DeviceViewUpdateWindow(view);
}
}  // namespace

// Dispatches the window's commands with the view as user data. Handled commands return 0, and
// unknown ones go on to the next handler.
OSStatus DeviceViewWindowEventHandler(EventHandlerCallRef handler, EventRef event, void *userData) {
  (void)handler;
  auto *view = static_cast<DeviceView *>(userData);
  HICommand command{};
  if (!view || !event || GetEventClass(event) != kEventClassCommand ||
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
          0)
    return eventNotHandledErr;
  switch (command.commandID) {
    case kCmdRead:
      DeviceViewRefreshOptionInfo(view);
      break;
    case kCmdVersion:
      RunSubWindow(view, DeviceViewOpenVersionWindow, &DeviceView::versionWindow);
      break;
    case kCmdAdvanced:
      RunSubWindow(view, DeviceViewOpenAdvancedSettingWindow, &DeviceView::advancedWindow);
      break;
    case kCmdWakeOnLan:
      RunSubWindow(view, DeviceViewOpenWakeOnLanWindow, &DeviceView::wolWindow);
      // The user may just have turned Wake-on-LAN on. Reading then becomes possible without a
      // usable address, so the button is enabled here by the same rule as at opening.
      if (!PDECoreCheckIPAddress(view->session) && IstWakeOnLanEnable(view->session) &&
          GetConnectionType(view->session) == 1)
        EnableIf(Ctl(view, kDeviceCtlRead), true);
      break;
    case kCmdNot:
    case kCmdOK:
    case kCmdQuit:
    case kCmdClose:
      // Returns directly instead of breaking out: the close function has already sent the update
      // that the other commands send below.
      DeviceViewCloseWindow(view);
      return 0;
    default:
      return eventNotHandledErr;
  }
  PDECoreUpdateArgument(1, view->session);
  return 0;
}

// Can be called at any stage, including after a failed opening or a second time, since each step
// tests its slot or its window. Sub-windows are closed before the dictionaries, because their code
// reads view->info. Their unsaved input is dropped.
OSStatus DeviceViewCloseWindow(DeviceView *view) {
  if (!view) return 0;
  DeviceViewReleaseMibOidTable(view);
  DeviceViewReleaseInstallableOptionGroup(view);
  DeviceViewCloseVersionWindow(view);
  DeviceViewCloseAdvancedSettingWindow(view, false);
  DeviceViewCloseWakeOnLanWindow(view, false);
  if (WindowRef window = view->window) {
    if (view->windowHandler) RemoveEventHandler(view->windowHandler);
    if (view->pictureHandler) RemoveEventHandler(view->pictureHandler);
    view->windowHandler = view->pictureHandler = nullptr;
    // Display: the list gets its default callbacks back here.
    QuitAppModalLoopForWindow(window);
    SetWRefCon(window, kPDECoreDisposingRefCon);
    // The slots are cleared before DisposeWindow, so code that runs during the disposal sees a
    // closed window and no stale controls.
    view->window = nullptr;
    for (ControlRef &c : view->controls) c = nullptr;
    DisposeWindow(window);
    PDECoreUpdateArgument(1, view->session);
  }
  // Outside the window branch and after the handlers were removed, so a UPP is disposed once
  // nothing can call it any more.
  if (view->windowUPP) DisposeEventHandlerUPP(view->windowUPP);
  if (view->pictureUPP) DisposeEventHandlerUPP(view->pictureUPP);
  view->windowUPP = nullptr;
  view->pictureUPP = nullptr;
  // The view holds a reference to each of these five objects. Clearing the slots lets the next
  // opening start anew and makes a repeated close do nothing.
  for (CFTypeRef *slot : {(CFTypeRef *)&view->pictureList, (CFTypeRef *)&view->info, (CFTypeRef *)&view->infoCopy,
                          (CFTypeRef *)&view->pictureFolder, (CFTypeRef *)&view->message}) {
    if (*slot) CFRelease(*slot);
    *slot = nullptr;
  }
  // Borrowed from view->info, which has just been released, so the pointer must not survive it.
  view->main = nullptr;
  view->closeAsOK = view->coreFlag = false;
  return 0;
}

// Connection types other than 0 and 1 are refused without a query. For those two the printer must
// answer an SNMP request, and its model must then pass the core's check.
Boolean DeviceViewEnableToAccess(PMPrintSession session) {
  SInt32 type = GetConnectionType(session);
  if (type != 0 && type != 1) return false;
  char oid[kMibOidSize] = {};
  // Asks for sysObjectID of the standard system group. The value itself is not looked at here;
  // what counts is that the device answers.
  if (GetMibValueGeneral(session, kMibValueObjectIdentifier, "1.3.6.1.2.1.1.2.0", oid, sizeof oid) != 0)
    return false;
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context && PDECoreCheckMibPrinterModel(context);
}

}  // extern "C"
