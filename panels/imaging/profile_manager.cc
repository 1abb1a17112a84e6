// The Imaging panel's profile manager dialog.
#include "profile_manager.h"
#include "controls/control_utils.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "controls/ppd_ui_option.h"
#include "core/pde_core.h"
#include "device/device_address.h"
#include "dialogs/alerts.h"
#include "imaging_plugin.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "text/text_info.h"
#include "paths.h"
#include "process_manager.h"
#include "util/util.h"

namespace {

// The kinds are passed to each record at creation. Open also tests for kPopb and kDatb to fill
// menus and tag the lists, and LoadData for kEutx to treat typed text apart.
constexpr OSType kPopb = TESSARO_FOURCC('p', 'o', 'p', 'b');
constexpr OSType kDatb = TESSARO_FOURCC('d', 'a', 't', 'b');
constexpr OSType kPush = TESSARO_FOURCC('p', 'u', 's', 'h');
constexpr OSType kIcon = TESSARO_FOURCC('i', 'c', 'o', 'n');
constexpr OSType kStxt = TESSARO_FOURCC('s', 't', 'x', 't');
constexpr OSType kGrpb = TESSARO_FOURCC('g', 'r', 'p', 'b');
constexpr OSType kEutx = TESSARO_FOURCC('e', 'u', 't', 'x');
constexpr OSType kHintIconType = 1229147799u;
constexpr OSType kDeviceIconType = 1229147798u;

// A row without a key gets no settings from the customization section and is passed over by
// LoadData.
struct Row {
  SInt32 id;
  OSType kind;
  CFStringRef key;
};
// The order is shared with Profile1MDlgData: row i describes records[i] and focusHandlers[i].
// OnChangedItem turns a record back into an id through this table, so a row may move only if
// nothing relies on a fixed index, and the row count must match kProfileManagerRowCount.
const Row kControlTable[kProfileManagerRowCount] = {
    {kProfileKindPopup, kPopb, CFSTR("ProfileList")},
    {kProfileUsableList, kDatb, nullptr},
    {kProfileReadButton, kPush, CFSTR("AcquireInfoSetting")},
    {kProfileDriverList, kDatb, nullptr},
    {kProfileNewButton, kPush, nullptr},
    {kProfileDeleteButton, kPush, nullptr},
    {kProfileRegisterButton, kPush, nullptr},
    {kProfileRegisterAllButton, kPush, nullptr},
    {kProfileHintIcon, kIcon, nullptr},
    {kProfileHintText, kStxt, nullptr},
    {kProfileEditGroup, kGrpb, nullptr},
    {kProfileFileNameLabel, kStxt, nullptr},
    {kProfileFileNameField, kEutx, CFSTR("EditFileName")},
    {kProfileChooseButton, kPush, nullptr},
    {kProfileNameLabel, kStxt, nullptr},
    {kProfileNameField, kEutx, CFSTR("EditProfileName")},
    {kProfileLocationLabel, kStxt, nullptr},
    {kProfileLocationPopup, kPopb, CFSTR("ProfileLocation")},
    {kProfileCancelButton, kPush, nullptr},
    {kProfileOKButton, kPush, nullptr},
};
// These are the same five keys that kControlTable names; SaveData strips them from the dictionary.
// A new key in the table needs an entry here if its value is not to be kept.
const CFStringRef kSavedKeys[] = {CFSTR("ProfileList"), CFSTR("AcquireInfoSetting"), CFSTR("EditFileName"),
                                  CFSTR("EditProfileName"), CFSTR("ProfileLocation")};

Profile1MDlgData *D(void *data) { return static_cast<Profile1MDlgData *>(data); }

SInt32 IndexOf(SInt32 id) {
  for (SInt32 i = 0; i < kProfileManagerRowCount; ++i)
    if (kControlTable[i].id == id) return i;
  return -1;
}

// The record belongs to d. An id that is not in the table gives NULL, which callers that take
// their id from outside have to expect.
PDEControlData *Rec(Profile1MDlgData *d, SInt32 id) {
  SInt32 i = IndexOf(id);
  return i >= 0 ? &d->records[i] : nullptr;
}

// The store is looked up through the session on each call and is not owned by the dialog, so the
// profile tables outlast both the window and d.
ProfileContext *Store(Profile1MDlgData *d) {
  return ImagePluginGetProfileContext(ImagePluginGetContextArgument(d->session));
}

CFStringRef CopyLocalized(CFStringRef key) { return ImagePluginCopyLocalizedString(key); }

// A pop-up's option made from a list of strings: one item per non-empty string.
void InitPopupListData(PDEControlData *record, CFStringRef keyword, CFArrayRef list) {
  // Leaves the record as it was when the list is missing or holds no usable string. Items are
  // numbered from 1, so a list of "RGBColor", "Simulation" and "Destination" gives three items
  // with value 1, "RGBColor", chosen.
  if (!record || !list) return;
  CFIndex n = CFArrayGetCount(list);
  // The keys are borrowed from the list, which must live until the items are appended. The titles
  // are new strings and are released at the end. Both arrays hold 32 items, and further strings in
  // the list are ignored.
  CFStringRef keys[32];
  CFStringRef titles[32];
  SInt32 count = 0;
  for (CFIndex i = 0; i < n && count < 32; ++i) {
    CFTypeRef v = CFArrayGetValueAtIndex(list, i);
    if (!v || CFGetTypeID(v) != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(v)) == 0) continue;
    keys[count] = static_cast<CFStringRef>(v);
    titles[count] = CopyLocalized(keys[count]);
    ++count;
  }
  if (count == 0) return;
  auto *option = static_cast<PPDUIOption *>(calloc(1, sizeof(PPDUIOption)));
  if (option) {
    option->keyword = CFStringCreateCopy(kCFAllocatorDefault, keyword);
    option->text = CopyLocalized(keyword);
    option->defaultIndex = 0;
    // The old option is deleted only once the new one is complete, so a failure leaves the pop-up
    // with its former items.
    if (PPDUIOptionAppendItemsWithStrings(option, count, keys, titles)) {
      DeletePPDUIOption(record->option);
      record->option = option;
      record->defaultValue = 1;
      record->value = 1;
    } else {
      DeletePPDUIOption(option);
    }
  }
  for (SInt32 i = 0; i < count; ++i)
    if (titles[i]) CFRelease(titles[i]);
}

// The array retains its strings; the caller releases the array.
CFArrayRef DefaultList(std::initializer_list<CFStringRef> items) {
  std::vector<const void *> v(items.begin(), items.end());
  return CFArrayCreate(kCFAllocatorDefault, v.data(), static_cast<CFIndex>(v.size()), &kCFTypeArrayCallBacks);
}

// Any id other than the printer's list gives the registered table. Which of the tables it is also
// depends on the kind pop-up, so the result changes when that record does.
UserProfileTable *TableOf(Profile1MDlgData *d, SInt32 list) {
  return list == kProfileUsableList ? Profile1MDlgGetUsableProfileTable(d) : Profile1MDlgGetDriverProfileTable(d);
}

// Rebuilds the whole list. No ids are passed when adding, so Data Browser numbers the rows from 1,
// and row n stands for table->items[n - 1]. Three entries give rows 1 to 3. The other methods rely
// on this, so the list must be rebuilt whenever entries are added or removed.
void SetDataToMyBrowser(Profile1MDlgData *d, UserProfileTable *table, SInt32 list) {
  ControlRef browser = Profile1MDlgControl(d, list);
  if (!browser) return;
  RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, kDataBrowserItemNoProperty);
  SInt32 count = UserProfileTableGetCount(table);
  if (count <= 0) return;
  AddDataBrowserItems(browser, kDataBrowserNoItem, static_cast<ItemCount>(count), nullptr, kDataBrowserItemNoProperty);
  DataBrowserItemID first = 1;
  // The first row is selected after each rebuild. A caller that wants another row must call
  // SelectRow afterwards. In the registered list the selection also notifies
  // MyDriverBrowserNotification, which fills the edit fields.
  SetDataBrowserSelectedItems(browser, 1, &first, kDataBrowserItemsAssign);
  RevealDataBrowserItem(browser, first, kProfileColumnFileName, 0);
}

void FillLists(Profile1MDlgData *d) {
  SetDataToMyBrowser(d, Profile1MDlgGetUsableProfileTable(d), kProfileUsableList);
  SetDataToMyBrowser(d, Profile1MDlgGetDriverProfileTable(d), kProfileDriverList);
}

// Row 0 stands for no row and is ignored, as is a closed window.
void SelectRow(Profile1MDlgData *d, SInt32 list, DataBrowserItemID row) {
  ControlRef browser = Profile1MDlgControl(d, list);
  if (!browser || row == 0) return;
  SetDataBrowserSelectedItems(browser, 1, &row, kDataBrowserItemsAssign);
  RevealDataBrowserItem(browser, row, kProfileColumnFileName, 0);
}

// Makes the list ask ItemData for the row's texts again; needed after an entry is changed in
// place, since the list keeps no link to it.
void RedrawRow(Profile1MDlgData *d, SInt32 list, DataBrowserItemID row) {
  if (ControlRef browser = Profile1MDlgControl(d, list))
    UpdateDataBrowserItems(browser, kDataBrowserNoItem, 1, &row, kDataBrowserItemNoProperty, kDataBrowserItemNoProperty);
}

// Sets the record first and then brings the control in line with it. The selected entry is not
// touched.
void SetField(Profile1MDlgData *d, SInt32 id, CFStringRef text) {
  PDEControlData *r = Rec(d, id);
  if (!r) return;
  PDEControlDataSetPPDValueString(r, text ? text : CFSTR(""));
  PDEControlDataUpdateControl(r);
}

// Puts the file name, profile name and location back to their defaults, in the records and on
// screen. The selected entry keeps its texts, so clearing the fields does not blank a registered
// profile.
void ClearEditArea(Profile1MDlgData *d) {
  for (SInt32 id : {kProfileFileNameField, kProfileNameField, kProfileLocationPopup}) {
    PDEControlData *r = Rec(d, id);
    if (!r) continue;
    PDEControlDataSetDefaultSetting(r);
    PDEControlDataUpdateControl(r);
  }
  if (ControlRef popup = Profile1MDlgControl(d, kProfileLocationPopup)) Draw1Control(popup);
}

// The selected registered entry's texts pass their fields' input rules.
void ValidateSelectedItem(Profile1MDlgData *d, bool updateFields, bool updateList) {
  UserProfile *e = Profile1MDlgSelectedDriverEntry(d);
  if (!e) return;
  bool changed = false;
  // Each part carries the address of the entry's string, so that the loop can replace it in place.
  struct {
    SInt32 field;
    CFStringRef *text;
  } parts[] = {{kProfileFileNameField, &e->fileName}, {kProfileNameField, &e->profileName}};
  for (auto &p : parts) {
    PDEControlData *r = Rec(d, p.field);
    if (!r || !r->textRules || !*p.text) continue;
    // The rules work on a copy. If they change it, the copy moves into the entry and the old
    // string is released; if not, the copy is released and the entry stays as it was.
    CFStringRef text = CFStringCreateCopy(kCFAllocatorDefault, *p.text);
    if (MyValidateCFString(&text, r->textRules, -1)) {
      CFRelease(*p.text);
      *p.text = text;
      changed = true;
      if (updateFields) SetField(d, p.field, text);
    } else {
      CFRelease(text);
    }
  }
  // The row is redrawn once, after both texts, and only if one of them changed.
  if (changed && updateList) RedrawRow(d, kProfileDriverList, Profile1MDlgSelectedRow(d, kProfileDriverList));
}

// Texts are corrected first, so the limits are judged on what will be kept. Old limits are lifted
// before new ones are applied, or a control once limited would stay so. The default hint comes
// last and gives way to a hint that is already shown.
void Update(Profile1MDlgData *d) {
  ValidateSelectedItem(d, true, true);
  Profile1MDlg_ClearFixedConstraints(d);
  Profile1MDlg_ApplyFixedConstraints(d);
  if (!Profile1MDlg_IsHintShown(d)) Profile1MDlg_ShowDefaultHint(d);
}

// True when the control may act; otherwise the limit's message is shown and
// the keyboard focus goes back into the file-name field.
bool PassesFocusLimit(Profile1MDlgData *d, ControlRef control, bool refocus) {
  // A missing or disabled control passes, so nobody is shown a message about something they cannot
  // use.
  if (!control || !IsControlEnabled(control)) return true;
  // The entry is corrected before the test, since a name that the input rules change may no longer
  // be limited.
  ValidateSelectedItem(d, true, true);
  CFStringRef message = nullptr;
  if (!Profile1MDlg_IsFocusLimited(d, control, &message)) return true;
  MyShowAlertArgument(kAlertCautionAlert, message ? message : CFSTR(""), nullptr, 1, 1, nullptr, nullptr, nullptr,
                      false, d->session);
  ControlRef field = Profile1MDlgControl(d, kProfileFileNameField);
  if (refocus && field && IsControlEnabled(field)) SetKeyboardFocus(d->window, field, kControlFocusNextPart);
  return false;
}

// Either the address check succeeds, or the printer is on Bonjour with wake-on-LAN enabled, in
// which case it may answer once woken.
bool PrinterReachable(Profile1MDlgData *d) {
  return PDECoreCheckIPAddress(d->session) ||
         (IstWakeOnLanEnable(d->session) && GetConnectionType(d->session) == kConnectionBonjour);
}

// Reads the printer's profiles on the wait dialog's worker. -1000 also
// disables the read button; a failure or Cancel empties the printer lists.
void ReadOnWorker(Profile1MDlgData *d) {
  // The worker finds d in args[0]. The array is local, so the wait dialog has to be finished with
  // it when the call returns its result.
  void *args[1] = {d};
  SInt32 result = WaitDialogOpenOnNewThreadArgument(nullptr, d->session, Profile1MDlgGetMibProfiles, args, 1, 0,
                                                    true, true);
  // Only the store is changed here. The lists on screen still show the old rows until the caller
  // runs FillLists.
  if (result == -1000 || result == -1001) ProfileContextResetUsableProfiles(Store(d));
  if (result == -1000)
    if (ControlRef read = Profile1MDlgControl(d, kProfileReadButton)) DisableControl(read);
}

// Does nothing when the table is full. The entry goes to the end: with 3 entries it becomes row 4.
// It takes the location that the pop-up's record holds, or "Disk" if there is none. With select
// false the rebuilt list stands on row 1, and the caller picks the row.
void AddBlankEntry(Profile1MDlgData *d, bool select) {
  UserProfileTable *t = Profile1MDlgGetDriverProfileTable(d);
  if (!t || UserProfileTableGetCount(t) >= kProfileTableMax) return;
  CFStringRef location = PDEControlDataGetPPDValueString(Rec(d, kProfileLocationPopup));
  UserProfileTableAddItemWithParam(t, kProfileOriginUser, CFSTR(""), CFSTR(""), location ? location : CFSTR("Disk"));
  SetDataToMyBrowser(d, t, kProfileDriverList);
  if (select) {
    SelectRow(d, kProfileDriverList, static_cast<DataBrowserItemID>(UserProfileTableGetCount(t)));
    if (ControlRef field = Profile1MDlgControl(d, kProfileFileNameField))
      SetKeyboardFocus(d->window, field, kControlFocusNextPart);
  }
}

// Row and entry are taken before anything changes, because rebuilding a list moves its selection
// to row 1.
void DeleteSelected(Profile1MDlgData *d) {
  UserProfileTable *driver = Profile1MDlgGetDriverProfileTable(d);
  UserProfileTable *usable = Profile1MDlgGetUsableProfileTable(d);
  DataBrowserItemID r = Profile1MDlgSelectedRow(d, kProfileDriverList);
  UserProfile *e = Profile1MDlgSelectedDriverEntry(d);
  if (!driver || !e) return;
  // Must come before the deletion below, since e points into the registered table. Only a profile
  // that came from the printer is handed back, and only while the printer's list has room.
  if (e->origin == kProfileOriginDevice && usable && UserProfileTableGetCount(usable) < kProfileTableMax) {
    // A printer profile goes back to the printer's list.
    UserProfileTableAddItem(usable, e);
    SetDataToMyBrowser(d, usable, kProfileUsableList);
    SelectRow(d, kProfileUsableList, static_cast<DataBrowserItemID>(UserProfileTableGetCount(usable)));
  }
  ClearEditArea(d);
  Profile1MDlg_ClearFixedConstraints(d);
  // Rows count from 1 and table entries from 0, so row 3 is entry 2.
  UserProfileTableDeleteItem(driver, static_cast<SInt32>(r) - 1);
  SetDataToMyBrowser(d, driver, kProfileDriverList);
  SInt32 count = UserProfileTableGetCount(driver);
  // Scrolls to where the deleted row was, or to the new last row if that was the end: deleting row
  // 3 of 3 shows row 2, and deleting row 1 shows row 1. The selection itself stays where the
  // rebuild put it.
  if (count > 0)
    RevealDataBrowserItem(Profile1MDlgControl(d, kProfileDriverList),
                          static_cast<DataBrowserItemID>(r < static_cast<DataBrowserItemID>(count) ? r : count),
                          kProfileColumnFileName, 0);
}

// Moves the selected printer profile to the end of the registered list: a blank entry is appended
// and then overwritten with the profile. With a full registered table only the edit fields are
// cleared.
void RegisterSelected(Profile1MDlgData *d) {
  UserProfileTable *driver = Profile1MDlgGetDriverProfileTable(d);
  UserProfileTable *usable = Profile1MDlgGetUsableProfileTable(d);
  ClearEditArea(d);
  if (!driver || !usable || UserProfileTableGetCount(driver) >= kProfileTableMax) return;
  DataBrowserItemID u = Profile1MDlgSelectedRow(d, kProfileUsableList);
  AddBlankEntry(d, false);
  // The new count is also the row number of the new entry. With 4 entries it is row 4 and index 3.
  SInt32 last = UserProfileTableGetCount(driver);
  if (u == 0) return;
  // The copy has to come before the deletion below, because the source lies in the table that is
  // about to shrink.
  UserProfileTableSetItem(driver, last - 1, &usable->items[u - 1]);
  SetDataToMyBrowser(d, driver, kProfileDriverList);
  SelectRow(d, kProfileDriverList, static_cast<DataBrowserItemID>(last));
  UserProfileTableDeleteItem(usable, static_cast<SInt32>(u) - 1);
  SetDataToMyBrowser(d, usable, kProfileUsableList);
  SInt32 count = UserProfileTableGetCount(usable);
  // As in DeleteSelected, the view stays near the row that was taken out.
  if (count > 0)
    RevealDataBrowserItem(Profile1MDlgControl(d, kProfileUsableList),
                          static_cast<DataBrowserItemID>(u < static_cast<DataBrowserItemID>(count) ? u : count),
                          kProfileColumnFileName, 0);
}

// Moves as many printer profiles as fit. With room for 2 and 5 in the printer's list, the first 2
// are moved and 3 stay.
void RegisterAll(Profile1MDlgData *d) {
  UserProfileTable *driver = Profile1MDlgGetDriverProfileTable(d);
  UserProfileTable *usable = Profile1MDlgGetUsableProfileTable(d);
  if (!driver || !usable) return;
  SInt32 room = kProfileTableMax - UserProfileTableGetCount(driver);
  SInt32 n = UserProfileTableGetCount(usable) < room ? UserProfileTableGetCount(usable) : room;
  if (n <= 0) return;
  for (SInt32 i = 0; i < n; ++i) {
    // The first entry is taken each time, as the deletion makes the next one first. Counting the
    // index up would skip every other profile.
    UserProfileTableAddItem(driver, &usable->items[0]);
    UserProfileTableDeleteItem(usable, 0);
  }
  FillLists(d);
  SelectRow(d, kProfileDriverList, static_cast<DataBrowserItemID>(UserProfileTableGetCount(driver)));
}

// The field's text into the selected registered entry, as it is typed.
void CopyFieldIntoEntry(Profile1MDlgData *d, SInt32 field) {
  // The record takes the typed text even when no entry is selected.
  PDEControlData *r = Rec(d, field);
  if (!r) return;
  PDEControlDataUpdateSetting(r);
  UserProfile *e = Profile1MDlgSelectedDriverEntry(d);
  if (!e) return;
  CFStringRef text = r->text ? static_cast<CFStringRef>(r->text) : CFSTR("");
  // The parts that stay are passed as the entry's own strings, so SetUserProfile has to cope with
  // receiving what it already holds.
  if (field == kProfileFileNameField)
    SetUserProfile(e, e->flag, e->origin, text, e->profileName, e->location);
  else
    SetUserProfile(e, e->flag, e->origin, e->fileName, text, e->location);
  RedrawRow(d, kProfileDriverList, Profile1MDlgSelectedRow(d, kProfileDriverList));
}

// At the chooser's start: show the driver's profiles folder when it exists.
void navEventProc(NavEventCallbackMessage message, NavCBRecPtr parms, void *) {
  // Other messages need no action. If the folder cannot be resolved, the chooser opens at its own
  // default place.
  if (message != kNavCBStart || !parms) return;
  std::string folder = TessaroProfilesFolderPath();
  FSRef ref;
  Boolean directory = false;
  if (FSPathMakeRef(reinterpret_cast<const UInt8 *>(folder.c_str()), &ref, &directory) != 0 || !directory) return;
  AEDesc location;
  AEInitializeDesc(&location);
  if (AECreateDesc(typeFSRef, &ref, sizeof ref, &location) == 0) {
    NavCustomControl(parms->context, kNavCtlSetLocation, &location);
    AEDisposeDesc(&location);
  }
}

// A profile file chosen by the person: only its name is kept.
void ChooseProfileFile(Profile1MDlgData *d) {
  // The chosen name goes into the field, the field's record and the selected entry. Any step that
  // fails, or Cancel, leaves all three as they were.
  NavDialogCreationOptions options;
  if (NavGetDefaultDialogCreationOptions(&options) != 0) return;
  // Multiple choice is switched off, so the first item of the reply is the whole selection.
  // Packages can be opened like folders.
  options.optionFlags = (options.optionFlags & ~kNavAllowMultipleFiles) | kNavNoTypePopup | kNavAllowOpenPackages;
  CFStringRef label = CopyLocalized(CFSTR("ManageProfile1M_Choise"));
  options.clientName = CFSTR("Imaging");
  options.windowTitle = label;
  options.actionButtonLabel = label;
  options.modality = kWindowModalityAppModal;
  NavEventUPP events = NewNavEventUPP(navEventProc);
  NavDialogRef chooser = nullptr;
  if (NavCreateGetFileDialog(&options, nullptr, events, nullptr, nullptr, d, &chooser) == 0 && chooser) {
    if (NavDialogRun(chooser) == 0 && NavDialogGetUserAction(chooser) == kNavUserActionOpen) {
      NavReplyRecord reply;
      if (NavDialogGetReply(chooser, &reply) == 0) {
        FSRef file;
        AEKeyword keyword = 0;
        DescType type = 0;
        Size size = 0;
        if (AEGetNthPtr(&reply.selection, 1, typeFSRef, &keyword, &type, &file, sizeof file, &size) == 0) {
          UInt8 path[1024];
          if (FSRefMakePath(&file, path, sizeof path) == 0) {
            // The path is cut after its last slash, so "/Profiles/Office.icc" gives "Office.icc".
            // A path that does not fit the buffer makes FSRefMakePath fail, and nothing is
            // changed.
            const char *slash = strrchr(reinterpret_cast<const char *>(path), '/');
            const char *name = slash ? slash + 1 : reinterpret_cast<const char *>(path);
            CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
            if (text) {
              SetField(d, kProfileFileNameField, text);
              if (ControlRef field = Profile1MDlgControl(d, kProfileFileNameField)) Draw1Control(field);
              if (UserProfile *e = Profile1MDlgSelectedDriverEntry(d)) {
                SetUserProfile(e, e->flag, e->origin, text, e->profileName, e->location);
                RedrawRow(d, kProfileDriverList, Profile1MDlgSelectedRow(d, kProfileDriverList));
              }
              CFRelease(text);
            }
            PDEControlDataUpdateSetting(Rec(d, kProfileFileNameField));
          }
        }
        NavDisposeReply(&reply);
      }
    }
    NavDialogDispose(chooser);
  }
  // The callback and the label are in use while the chooser exists, so they are let go only after
  // it has been disposed of.
  DisposeNavEventUPP(events);
  if (label) CFRelease(label);
}

// Works in two passes: the first decides whether the control may act while a file name is being
// limited, the second acts. The delete, choose and edit controls are not held back, because they
// are the means of getting out of a limited entry.
OSStatus OnChangedItem(void *userData, WindowRef, PDEControlData *record, EventRef, SInt32) {
  Profile1MDlgData *d = D(userData);
  if (!d || !record || !record->control) return 0;
  // The record's place in d->records is its row in kControlTable. The range check turns away a
  // record that is not one of this dialog's.
  SInt32 index = static_cast<SInt32>(record - d->records);
  if (index < 0 || index >= kProfileManagerRowCount) return 0;
  SInt32 id = kControlTable[index].id;
  switch (id) {
    case kProfileKindPopup:
      // Choosing the same kind again would rebuild the lists and lose the selection, so it ends
      // here.
      if (GetControl32BitValue(record->control) == record->value) return 0;
      [[fallthrough]];
    case kProfileReadButton:
    case kProfileNewButton:
    case kProfileRegisterButton:
    case kProfileRegisterAllButton:
      if (!PassesFocusLimit(d, record->control, true)) {
        // The menu already shows the new choice, but the record still holds the old value, which
        // is put back.
        if (id == kProfileKindPopup) SetControl32BitValue(record->control, record->value);
        return 0;
      }
      break;
    default:
      break;
  }
  switch (id) {
    case kProfileKindPopup:
      // The record must take the new kind before FillLists, which picks its tables by it.
      PDEControlDataUpdateSetting(record);
      ClearEditArea(d);
      FillLists(d);
      break;
    case kProfileReadButton:
      // Earlier results are dropped before the printer is read again, so what the lists show
      // afterwards comes from this reading.
      if (ProfileContext *store = Store(d)) {
        ProfileContextResetMIBProfiles(store);
        ProfileContextResetUsableProfiles(store);
        ProfileContextResetDriverProfilesKind(store);
      }
      ReadOnWorker(d);
      FillLists(d);
      break;
    case kProfileNewButton:
      ClearEditArea(d);
      AddBlankEntry(d, true);
      break;
    case kProfileDeleteButton:
      DeleteSelected(d);
      break;
    case kProfileRegisterButton:
      RegisterSelected(d);
      break;
    case kProfileRegisterAllButton:
      RegisterAll(d);
      break;
    // Only the record is updated here. The entry itself takes the text in KeyUp while the person
    // types.
    case kProfileFileNameField:
    case kProfileNameField:
      PDEControlDataUpdateSetting(record);
      break;
    case kProfileChooseButton:
      ChooseProfileFile(d);
      break;
    case kProfileLocationPopup: {
      PDEControlDataUpdateSetting(record);
      CFStringRef choice = PDEControlDataGetPPDValueString(record);
      if (!choice) return 0;
      if (UserProfile *e = Profile1MDlgSelectedDriverEntry(d)) {
        SetUserProfile(e, e->flag, e->origin, e->fileName, e->profileName, choice);
        RedrawRow(d, kProfileDriverList, Profile1MDlgSelectedRow(d, kProfileDriverList));
      }
      break;
    }
    default:
      return 0;
  }
  // An action can move the keyboard focus, so the remembered control is refreshed before
  // ControlEvent compares against it again.
  GetKeyboardFocus(d->window, &d->focus);
  Update(d);
  return 0;
}

// Supplies both lists. The lists are read-only, so requests to set a value are refused. A row
// number of 0 or beyond the table's count gives errDataBrowserItemNotFound.
OSStatus ItemData(Profile1MDlgData *d, SInt32 list, DataBrowserItemID item, DataBrowserPropertyID property,
                  DataBrowserItemDataRef itemData, Boolean setValue) {
  if (!d || setValue) return errDataBrowserPropertyNotSupported;
  if (property == kDataBrowserItemIsSelectableProperty) return SetDataBrowserItemDataBooleanValue(itemData, true);
  UserProfileTable *table = TableOf(d, list);
  UserProfile *e = table && item >= 1 && static_cast<SInt32>(item) <= UserProfileTableGetCount(table)
                       ? &table->items[item - 1]
                       : nullptr;
  if (!e) return errDataBrowserItemNotFound;
  switch (property) {
    case kProfileColumnFileName:
      // The icon marks, among the registered profiles, those that came from the printer. If it
      // cannot be loaded the text is shown alone.
      if (list == kProfileDriverList && e->origin == kProfileOriginDevice)
        if (IconRef icon = GetIQIconRefArgument(CFSTR("iq/fileExist650.icns"), kDeviceIconType, d->session)) {
          SetDataBrowserItemDataIcon(itemData, icon);
          ReleaseIconRef(icon);
        }
      return SetDataBrowserItemDataText(itemData, e->fileName ? e->fileName : CFSTR(""));
    case kProfileColumnProfileName:
      return SetDataBrowserItemDataText(itemData, e->profileName ? e->profileName : CFSTR(""));
    case kProfileColumnLocation: {
      // The location is a key and is shown in its localized form. A missing or empty one is looked
      // up as "---".
      CFStringRef text = CopyLocalized(e->location && CFStringGetLength(e->location) ? e->location : CFSTR("---"));
      OSStatus s = SetDataBrowserItemDataText(itemData, text);
      if (text) CFRelease(text);
      return s;
    }
    default:
      return errDataBrowserPropertyNotFound;
  }
}

// The list callbacks receive no user data, so Open stores the pointer to d as a property of each
// list. Without the property the result is NULL, and the callers give up.
Profile1MDlgData *DataOfBrowser(ControlRef browser) {
  Profile1MDlgData *d = nullptr;
  GetControlProperty(browser, kImagingSignature, TESSARO_FOURCC('P', 'M', 'g', 'r'), sizeof d, nullptr, &d);
  return d;
}

OSStatus MyUsableBrowserSetGetItemData(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                                       DataBrowserItemDataRef itemData, Boolean setValue) {
  return ItemData(DataOfBrowser(browser), kProfileUsableList, item, property, itemData, setValue);
}
OSStatus MyDriverBrowserSetGetItemData(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                                       DataBrowserItemDataRef itemData, Boolean setValue) {
  return ItemData(DataOfBrowser(browser), kProfileDriverList, item, property, itemData, setValue);
}
// Nothing has to follow a selection in the printer's list: RegisterSelected reads the selected row
// when it runs.
void MyUsableBrowserNotification(ControlRef, DataBrowserItemID, DataBrowserItemNotification) {}

// Keeps the edit fields in step with the registered list. A selected row fills the fields, a
// changed selection runs the limits again, and a row being left is checked before it is let go.
void MyDriverBrowserNotification(ControlRef browser, DataBrowserItemID item, DataBrowserItemNotification message) {
  Profile1MDlgData *d = DataOfBrowser(browser);
  if (!d) return;
  UserProfileTable *t = Profile1MDlgGetDriverProfileTable(d);
  switch (message) {
    case kDataBrowserItemSelected:
      // Keeps the index inside the items array. Texts that are NULL leave their field unchanged.
      if (t && item >= 1 && item <= kProfileTableMax) {
        const UserProfile &e = t->items[item - 1];
        if (e.fileName) SetField(d, kProfileFileNameField, e.fileName);
        if (e.profileName) SetField(d, kProfileNameField, e.profileName);
        if (e.location) SetField(d, kProfileLocationPopup, e.location);
      }
      break;
    case kDataBrowserSelectionSetChanged:
      Update(d);
      break;
    case kDataBrowserItemDeselected:
      // With no row selected there is nothing to check; this also covers a list being emptied for
      // a rebuild.
      if (Profile1MDlgSelectedRow(d, kProfileDriverList) == 0) break;
      // The row is not redrawn here, since the list is in the middle of changing its selection.
      ValidateSelectedItem(d, true, false);
      if (CFStringRef message2 = nullptr; Profile1MDlg_IsFocusLimited(d, browser, &message2)) {
        MyShowAlertArgument(kAlertCautionAlert, message2 ? message2 : CFSTR(""), nullptr, 1, 1, nullptr, nullptr,
                            nullptr, false, d->session);
        // The row that was left is selected again and the focus returns to the file name, so a
        // limited entry has to be corrected or deleted first.
        SelectRow(d, kProfileDriverList, item);
        if (ControlRef field = Profile1MDlgControl(d, kProfileFileNameField))
          SetKeyboardFocus(d->window, field, kControlFocusNextPart);
      }
      break;
    default:
      break;
  }
}

// Serves two kinds of event. Focus changes keep d->focus current and run Update when the file-name
// field gains or loses the focus; clicks can be stopped before the control acts.
OSStatus ControlEvent(EventHandlerCallRef, EventRef event, void *userData) {
  Profile1MDlgData *d = D(userData);
  ControlRef control = nullptr;
  if (!d || GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                              &control) != 0)
    return eventNotHandledErr;
  ControlRef field = Profile1MDlgControl(d, kProfileFileNameField);
  if (GetEventKind(event) == kEventControlSetFocusPart) {
    // Update may itself move the focus and so come back here. The flag ends such a nested call at
    // once.
    if (d->inFocusHandler) return eventNotHandledErr;
    d->inFocusHandler = true;
    ControlPartCode part = kControlFocusNoPart;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr, &part);
    // The next, previous and none codes are requests to move and not parts of a control. Such a
    // code for the control that already has the focus is taken as leaving it; for another control
    // it is taken as arriving.
    bool real = part != kControlFocusNoPart && part != kControlFocusNextPart && part != kControlFocusPrevPart;
    if (real || control != d->focus) {
      d->focus = control;
      if (control == field) Update(d);
    } else {
      ControlRef was = d->focus;
      d->focus = nullptr;
      if (was == field) Update(d);
    }
    d->inFocusHandler = false;
    // The focus event is only observed. Reporting it as not handled lets the standard handler
    // carry out the move.
    return eventNotHandledErr;
  }
  if (GetEventKind(event) == kEventControlClick) {
    // Returning noErr marks the click as handled, so the pop-up does not open and the OK button is
    // not pressed.
    if (!PassesFocusLimit(d, control, true)) return noErr;
  }
  return eventNotHandledErr;
}

// Key-up is used because the field has taken in the character by then; on key-down the entry would
// lag one character behind. The event is passed on in any case.
OSStatus KeyUp(EventHandlerCallRef, EventRef, void *userData) {
  auto *d = static_cast<Profile1MDlgData *>(userData);
  if (d && d->window) {
    ControlRef focus = nullptr;
    GetKeyboardFocus(d->window, &focus);
    if (focus == Profile1MDlgControl(d, kProfileFileNameField)) CopyFieldIntoEntry(d, kProfileFileNameField);
    if (focus == Profile1MDlgControl(d, kProfileNameField)) CopyFieldIntoEntry(d, kProfileNameField);
  }
  return eventNotHandledErr;
}

// Builds the records from the customization section, gives the two pop-ups their items and sets
// the defaults. No window exists yet, so no control is touched. Returns -50 without an output
// pointer and -108 without memory.
OSStatus CreateData(void **out, PMPrintSession session) {
  if (!out) return -50;
  auto *d = static_cast<Profile1MDlgData *>(calloc(1, sizeof(Profile1MDlgData)));
  if (!d) return -108;
  *out = d;
  d->session = session;
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  // The manage dictionary is borrowed from section, so section is released only after the limits
  // have been set up from it.
  CFDictionaryRef manage = section && CFGetTypeID(section) == CFDictionaryGetTypeID()
                               ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
                                     static_cast<CFDictionaryRef>(section), CFSTR("ProfileManage"), kMyTypeCodeDictionary))
                               : nullptr;
  for (SInt32 i = 0; i < kProfileManagerRowCount; ++i) {
    const Row &row = kControlTable[i];
    CFDictionaryRef settings = manage && row.key ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
                                                       manage, row.key, kMyTypeCodeDictionary))
                                                 : nullptr;
    PDEControlDataInitialize(&d->records[i], row.kind, row.key, nullptr, settings, session);
  }
  ProfileContext *store = Store(d);
  CFArrayRef types = store ? store->userProfileTypes : nullptr;
  CFArrayRef sources = store ? store->userProfileSources : nullptr;
  CFArrayRef defaultTypes = DefaultList({CFSTR("RGBColor"), CFSTR("Simulation"), CFSTR("Destination")});
  CFArrayRef defaultSources = DefaultList({CFSTR("Disk")});
  // The lists held by the store come first; the built-in ones stand in when there is no store or
  // it has no list.
  InitPopupListData(Rec(d, kProfileKindPopup), CFSTR("ProfileList"), types ? types : defaultTypes);
  InitPopupListData(Rec(d, kProfileLocationPopup), CFSTR("ProfileLocation"), sources ? sources : defaultSources);
  CFRelease(defaultTypes);
  CFRelease(defaultSources);
  Profile1MDlg_InitFixedCSTContext(d, manage);
  if (section) CFRelease(section);
  // Comes after the pop-ups have their options, because a default choice needs items to refer to.
  for (PDEControlData &r : d->records) PDEControlDataSetDefaultSetting(&r);
  return 0;
}

// The event handlers carry d as their user data, so Close must have run before this if the window
// was open. The store's profile tables are left alone.
OSStatus DeleteData(void *data) {
  Profile1MDlgData *d = D(data);
  if (!d) return 0;
  for (PDEControlData &r : d->records) PDEControlDataFinalize(&r);
  Profile1MDlg_FreeFixedCSTContext(d);
  free(d);
  return 0;
}

OSStatus LoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32);

// The order matters: handlers and menus first, then the user's values, then the printer's
// profiles, then the list callbacks and columns, and last the rows and limits. The window is
// stored at the start because Profile1MDlgControl finds nothing without it.
OSStatus Open(void *data, WindowRef window, SInt32) {
  Profile1MDlgData *d = D(data);
  if (!d || !window) return 0;
  d->window = window;
  d->controlUPP = NewEventHandlerUPP(ControlEvent);
  static const EventTypeSpec kClick[] = {{kEventClassControl, kEventControlClick}};
  static const EventTypeSpec kFocus[] = {{kEventClassControl, kEventControlSetFocusPart}};
  int clicks = 0;
  for (SInt32 i = 0; i < kProfileManagerRowCount; ++i) {
    const Row &row = kControlTable[i];
    ControlRef control = Profile1MDlgControl(d, row.id);
    if (!control) continue;
    PDEControlDataInstallHandlers(&d->records[i], control, OnChangedItem, d);
    // The menu needs its items before a loaded value can be shown in it.
    if (row.kind == kPopb)
      PDECustomSetPPDItemsForControlArgument(row.key, row.kind, control, d->records[i].option, d->session);
    // Both controls act on the press itself, so they are checked at the click. There are two
    // handler slots, and the count keeps within them.
    if ((row.id == kProfileKindPopup || row.id == kProfileOKButton) && clicks < 2)
      InstallControlEventHandler(control, d->controlUPP, 1, kClick, d, &d->clickHandlers[clicks++]);
    // Stored by row index, so a control missing from the window leaves its slot NULL, which Close
    // expects.
    InstallControlEventHandler(control, d->controlUPP, 1, kFocus, d, &d->focusHandlers[i]);
    if (row.id == kProfileHintIcon)
      if (IconRef icon = GetIQIconRefArgument(CFSTR("Hint.icns"), kHintIconType, d->session)) {
        ControlButtonContentInfo content = {};
        content.contentType = kControlContentIconRef;
        content.u.iconRef = icon;
        SetControlData(control, kControlEntireControl, kControlIconContentTag, sizeof content, &content);
        Draw1Control(control);
        ReleaseIconRef(icon);
      }
    if (row.kind == kDatb)
      SetControlProperty(control, kImagingSignature, TESSARO_FOURCC('P', 'M', 'g', 'r'), sizeof d, &d);
  }
  d->keyUPP = NewEventHandlerUPP(KeyUp);
  static const EventTypeSpec kKeyUp[] = {{kEventClassKeyboard, kEventRawKeyUp}};
  const SInt32 fields[2] = {kProfileFileNameField, kProfileNameField};
  for (int i = 0; i < 2; ++i)
    if (ControlRef field = Profile1MDlgControl(d, fields[i]))
      InstallControlEventHandler(field, d->keyUPP, 1, kKeyUp, d, &d->keyHandlers[i]);

  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
  LoadData(d, window, user, kPDEDictKindUserList);
  if (user) CFRelease(user);
  for (PDEControlData &r : d->records) {
    // LoadData changes only the records, so the controls and the job ticket are brought into line
    // here.
    PDEControlDataUpdateControl(&r);
    UpdateTicketWithPDEControl(d->session, &r);
  }
  d->focus = nullptr;
  // The edit fields start at their defaults even if the user's list held texts for them. Selecting
  // a row in FillLists below fills them again.
  ClearEditArea(d);

  bool reachable = PrinterReachable(d);
  if (ControlRef read = Profile1MDlgControl(d, kProfileReadButton)) {
    // A record that is not enabled hides the button altogether. Otherwise it is there but can be
    // pressed only when the printer can be reached.
    if (!Rec(d, kProfileReadButton)->enabled)
      HideControl(read);
    else if (reachable)
      EnableControl(read);
    else
      DisableControl(read);
  }
  // Runs after the button has been enabled, as a -1000 result disables it again, and before
  // FillLists, so that the first rows shown include what was read.
  if (reachable) ReadOnWorker(d);

  for (SInt32 list : {kProfileUsableList, kProfileDriverList}) {
    ControlRef browser = Profile1MDlgControl(d, list);
    if (!browser) continue;
    DataBrowserCallbacks callbacks;
    callbacks.version = kDataBrowserLatestCallbacks;
    InitDataBrowserCallbacks(&callbacks);
    callbacks.u.v1.itemDataCallback = list == kProfileUsableList ? MyUsableBrowserSetGetItemData
                                                                 : MyDriverBrowserSetGetItemData;
    callbacks.u.v1.itemNotificationCallback = list == kProfileUsableList ? MyUsableBrowserNotification
                                                                         : MyDriverBrowserNotification;
    OSStatus status = SetDataBrowserCallbacks(browser, &callbacks);
    // Only a failure on the registered list ends the opening; the dialog goes on if the printer's
    // list fails.
    if (status != 0 && list == kProfileDriverList) return status;
    UInt32 columns = 0;
    GetDataBrowserTableViewColumnCount(browser, &columns);
    // Columns are added only to a list that has none, so a list that already has them does not get
    // them twice.
    if (columns == 0) {
      // The nib gives the list; its columns are ours.
      const struct {
        DataBrowserPropertyID id;
        CFStringRef title;
        DataBrowserPropertyType type;
      } kColumns[] = {{kProfileColumnFileName, CFSTR("ManageProfile1M_FileName"), kDataBrowserIconAndTextType},
                      {kProfileColumnProfileName, CFSTR("ManageProfile1M_ProfileName"), kDataBrowserTextType},
                      {kProfileColumnLocation, CFSTR("ManageProfile1M_Location"), kDataBrowserTextType}};
      for (const auto &c : kColumns) {
        DataBrowserListViewColumnDesc desc = {};
        desc.propertyDesc = {c.id, c.type, kDataBrowserDefaultPropertyFlags};
        desc.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
        CFStringRef title = CopyLocalized(c.title);
        desc.headerBtnDesc.titleString = title;
        AddDataBrowserListViewColumn(browser, &desc, kDataBrowserListViewAppendColumn);
        if (title) CFRelease(title);
      }
    }
    DataBrowserSelectionFlags flags = 0;
    GetDataBrowserSelectionFlags(browser, &flags);
    // One row at most can be selected and a click cannot clear the selection.
    // Profile1MDlgSelectedRow depends on this, as it reports a single row.
    SetDataBrowserSelectionFlags(browser, flags | kDataBrowserSelectOnlyOne | kDataBrowserResetSelection |
                                              kDataBrowserNeverEmptySelectionSet);
  }
  FillLists(d);
  if (GetSystemVersion() > 0x102F) SetControlThemeFont(Profile1MDlgControl(d, 5300), kControlFontMiniSystemFont);
  Update(d);
  return 0;
}

// Reads the controls into the records while they still exist, then takes apart what Open set up.
// The window goes last, since the controls are found through it.
OSStatus Close(void *data, WindowRef) {
  Profile1MDlgData *d = D(data);
  if (!d) return 0;
  for (PDEControlData &r : d->records) PDEControlDataUpdateSetting(&r);
  // Handlers are removed and their slots cleared before the UPPs they call through are disposed
  // of.
  for (EventHandlerRef &h : d->clickHandlers)
    if (h) RemoveEventHandler(h), h = nullptr;
  for (EventHandlerRef &h : d->focusHandlers)
    if (h) RemoveEventHandler(h), h = nullptr;
  for (EventHandlerRef &h : d->keyHandlers)
    if (h) RemoveEventHandler(h), h = nullptr;
  if (d->controlUPP) DisposeEventHandlerUPP(d->controlUPP);
  if (d->keyUPP) DisposeEventHandlerUPP(d->keyUPP);
  d->controlUPP = d->keyUPP = nullptr;
  for (SInt32 list : {kProfileUsableList, kProfileDriverList})
    if (ControlRef browser = Profile1MDlgControl(d, list)) {
      // Empty callbacks replace the dialog's own, so a list that is still being torn down does not
      // call back with a d that may be gone.
      DataBrowserCallbacks none;
      none.version = kDataBrowserLatestCallbacks;
      InitDataBrowserCallbacks(&none);
      SetDataBrowserCallbacks(browser, &none);
    }
  for (PDEControlData &r : d->records) PDEControlDataDisposeHandlers(&r);
  d->window = nullptr;
  d->focus = nullptr;
  return 0;
}

OSStatus UpdateSlot(void *data, ...) {
  if (Profile1MDlgData *d = D(data)) Update(d);
  return 0;
}

// A limited file name refuses the OK with -1, after PassesFocusLimit has shown the message and
// moved the focus. The records are then not read.
OSStatus OnOK(void *data, WindowRef) {
  Profile1MDlgData *d = D(data);
  if (!d) return 0;
  ControlRef ok = Profile1MDlgControl(d, kProfileOKButton);
  if (ok && IsControlEnabled(ok) && !PassesFocusLimit(d, ok, true)) return -1;
  for (PDEControlData &r : d->records) PDEControlDataUpdateSetting(&r);
  return 0;
}

// Resets the dialog's own records and the ticket. Registered profiles are not removed. Update runs
// only with a window, as it works on controls.
void Reset(void *data, WindowRef window) {
  Profile1MDlgData *d = D(data);
  if (!d) return;
  for (PDEControlData &r : d->records) {
    PDEControlDataSetDefaultSetting(&r);
    PDEControlDataUpdateControl(&r);
    UpdateTicketWithPDEControl(d->session, &r);
  }
  if (window) {
    for (PDEControlData &r : d->records) PDEControlDataUpdateControl(&r);
    Update(d);
  }
}

// The edit controls are working fields, so their keys are taken out of the dictionary and not
// written. The profiles are saved only when there is both a window and the user-list kind; other
// calls just strip the keys.
OSStatus SaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  Profile1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  for (CFStringRef key : kSavedKeys) CFDictionaryRemoveValue(dict, key);
  // The runner's save when the dialog closes with OK keeps the registered profiles.
  if (window && kind == kPDEDictKindUserList) ImagePluginSaveProfileContext(ImagePluginGetContextArgument(d->session), dict);
  return 0;
}

// Takes over the stored strings of enabled rows that have a key. Missing, empty or non-string
// values leave the record as it is. Only records change here; the caller updates the controls.
OSStatus LoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32) {
  Profile1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  for (SInt32 i = 0; i < kProfileManagerRowCount; ++i) {
    const Row &row = kControlTable[i];
    if (!row.key || !d->records[i].enabled) continue;
    CFTypeRef value = CFDictionaryGetValue(dict, row.key);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(value)) == 0)
      continue;
    // Typed text is converted before use and the converted string released afterwards; pop-up
    // values are keys and are taken as they are.
    if (row.kind == kEutx) {
      CFStringRef clear = MyCreateCopyKeyValueArgument(row.key, static_cast<CFStringRef>(value), d->session);
      PDEControlDataSetPPDValueString(&d->records[i], clear);
      if (clear) CFRelease(clear);
    } else {
      PDEControlDataSetPPDValueString(&d->records[i], static_cast<CFStringRef>(value));
    }
  }
  return 0;
}

// The caller receives a new string and has to release it.
OSStatus GetTitle(void *, CFStringRef *title) {
  if (title) *title = CopyLocalized(CFSTR("ManageProfile1M_Title"));
  return 0;
}

OSStatus GetSummary(void *, CFMutableArrayRef, CFMutableArrayRef, SInt32) { return 0; }

// Matched by position with DialogCallbackTable, so a nullptr holds the place of a slot this dialog
// does not use.
const DialogCallbackTable kProfile1MDlgVTable = {CreateData, DeleteData, Open,     Close,    UpdateSlot,
                                                 OnOK,       Reset,      nullptr,  SaveData, LoadData,
                                                 GetTitle,   GetSummary, nullptr,  nullptr};

}  // namespace

extern "C" {

const DialogCallbackTable *Profile1MDlgQueryInterface(void) { return &kProfile1MDlgVTable; }

PDEControlData *Profile1MDlgGetRecord(Profile1MDlgData *d, SInt32 controlID) { return d ? Rec(d, controlID) : nullptr; }

// Gives NULL while the dialog is closed or the window lacks the control. Most helpers above lean
// on this and simply do nothing then. The signature and id together must match those in the nib.
ControlRef Profile1MDlgControl(Profile1MDlgData *d, SInt32 controlID) {
  if (!d || !d->window) return nullptr;
  ControlID id = {kImagingSignature, controlID};
  ControlRef control = nullptr;
  return GetControlByID(d->window, &id, &control) == 0 ? control : nullptr;
}

// Read from the record and not from the control, so it also works with the dialog closed. Case is
// ignored, and anything unknown, or no choice, counts as RGBColor.
SInt32 Profile1MDlgGetKind(Profile1MDlgData *d) {
  CFStringRef choice = d ? PDEControlDataGetPPDValueString(Rec(d, kProfileKindPopup)) : nullptr;
  if (choice && CFStringCompare(choice, CFSTR("Simulation"), kCFCompareCaseInsensitive) == 0)
    return kProfileKindSimulation;
  if (choice && CFStringCompare(choice, CFSTR("Destination"), kCFCompareCaseInsensitive) == 0)
    return kProfileKindDestination;
  return kProfileKindRGBColor;
}

UserProfileTable *Profile1MDlgGetUsableProfileTable(Profile1MDlgData *d) {
  return d ? ProfileContextGetUsableProfileTable(Store(d), Profile1MDlgGetKind(d)) : nullptr;
}

UserProfileTable *Profile1MDlgGetDriverProfileTable(Profile1MDlgData *d) {
  return d ? ProfileContextGetDriverProfileTable(Store(d), Profile1MDlgGetKind(d)) : nullptr;
}

// Goes by the kind passed in and not by the pop-up, so a caller can reach the tables that are not
// on screen.
UserProfileTable *Profile1MDlgGetDriverProfileTableWithType(Profile1MDlgData *d, SInt32 kind) {
  if (!d || kind < 1 || kind > 3) return nullptr;
  return ProfileContextGetDriverProfileTable(Store(d), kind);
}

// Runs on the wait dialog's thread and takes d from args[0], as ReadOnWorker packs it. It fills
// the store and touches no controls. Without a store it returns 0, so there is no error to report;
// a failed reading gives -1.
SInt32 Profile1MDlgGetMibProfiles(WaitDialog *wait) {
  auto *d = wait && wait->argc >= 1 ? static_cast<Profile1MDlgData *>(wait->args[0]) : nullptr;
  ProfileContext *store = d ? Store(d) : nullptr;
  if (!store) return 0;
  return ProfileContextGetMibProfilesArgument(store, d->session, wait) ? 0 : -1;
}

// Returns a row number from 1, or 0 for none. The anchor is checked against the rows in the list,
// so with 4 rows an anchor of 5 gives 0.
DataBrowserItemID Profile1MDlgSelectedRow(Profile1MDlgData *d, SInt32 listID) {
  ControlRef browser = Profile1MDlgControl(d, listID);
  if (!browser) return 0;
  ItemCount rows = 0;
  GetDataBrowserItemCount(browser, kDataBrowserNoItem, false, kDataBrowserItemAnyState, &rows);
  DataBrowserItemID first = 0, last = 0;
  GetDataBrowserSelectionAnchor(browser, &first, &last);
  if (first < 1 || first > kProfileTableMax || first > rows) return 0;
  return first;
}

// The pointer goes straight into the table and must not be used after an entry has been deleted or
// moved. The count is checked again because the list may still show more rows than the table for
// the current kind holds.
UserProfile *Profile1MDlgSelectedDriverEntry(Profile1MDlgData *d) {
  DataBrowserItemID row = Profile1MDlgSelectedRow(d, kProfileDriverList);
  UserProfileTable *t = Profile1MDlgGetDriverProfileTable(d);
  if (!row || !t || static_cast<SInt32>(row) > UserProfileTableGetCount(t)) return nullptr;
  return &t->items[row - 1];
}

}  // extern "C"
