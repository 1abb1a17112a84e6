// The tray list dialogs TrayList1M and TrayList2M.
#include <stdlib.h>

#include <vector>

#include "controls/control_utils.h"
#include "controls/ppd_ui_option.h"
#include "device/device_address.h"
#include "dialogs/alerts.h"
#include "pane_support.h"
#include "store/customization_lists.h"
#include "store/model_dictionary.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "text/localized_format.h"
#include "tray_list.h"
#include "tray_main_panes.h"
#include "tray_plugin.h"
#include "util/util.h"

namespace {

// Runs both tray list dialogs from one set of functions, with twoM choosing the control table, key
// table and attributes. The callback tables at the end are the way in: data is created, Open binds
// the window and copies the current settings, and Close puts those copies back unless OnOK ran.
// Edits go straight into the plugin context's media, which TrayListData points to. A selection
// passes through ListNotify to TrayListSelectTray, a control change through OnChangedItem to the
// selected tray, and Query reads the trays from the printer on another thread.
constexpr OSType K(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
#define ROW(id, kind, key) {(id), 0, K(kind), (key), -1, nullptr}

enum { kRows1M = 8, kRows2M = 11 };
// A row's position is also the index of its record in TrayListData.controls, so OnChangedItem can
// get from a record back to its identifier. The same identifier may differ between dialogs: 3014
// is static text here and the colour pop-up in the 2M table.
const ControlTableRow kTable1M[kRows1M] = {
    ROW(3000, "datb", nullptr), ROW(3012, "popb", CFSTR("MediaType")), ROW(3003, "push", nullptr),
    ROW(3004, "cbox", nullptr), ROW(3001, "stxt", nullptr),            ROW(3013, "stxt", nullptr),
    ROW(3011, "stxt", nullptr), ROW(3014, "stxt", nullptr),
};
// Has 11 rows, which is exactly kTrayListRowsMax; another row needs that limit raised, as it sizes
// the controls array.
const ControlTableRow kTable2M[kRows2M] = {
    ROW(3000, "datb", nullptr),  ROW(3012, "popb", CFSTR("MediaType")), ROW(3014, "popb", CFSTR("TSMediaColor")),
    ROW(3015, "cbox", CFSTR("Prepunched")), ROW(3017, "popb", CFSTR("TSMediaWeight")), ROW(3003, "push", nullptr),
    ROW(3004, "cbox", nullptr),  ROW(3001, "stxt", nullptr),            ROW(3011, "stxt", nullptr),
    ROW(3013, "stxt", nullptr),  ROW(3016, "stxt", nullptr),
};

// Both lists consist of the end rule alone, so they add no rule of their own.
const CSTRule cstDefinitionTrayList1M[1] = {PaneEndRule()};
const CSTRule cstDefinitionTrayList2M[1] = {PaneEndRule()};

// The working copy of the control table handed to the rule engine, sized for the larger 2M table.
// Setting refill marks the copy as stale, and UpdateWith renews it before the next evaluation.
struct PerContext {
  ControlTableRow table[kRows2M];
  Boolean refill;
};
// Kept per print session and per dialog, so that 1M and 2M of one session do not overwrite each
// other's copy.
PerContext g1M[kPDECoreContextMax], g2M[kPDECoreContextMax];

const ControlTableRow *Rows(const TrayListData *d) { return d->twoM ? kTable2M : kTable1M; }
SInt32 RowCount(const TrayListData *d) { return d->twoM ? kRows2M : kRows1M; }
const _KEYTABLE_UICST_PPD *Keys(const TrayListData *d) {
  return d->twoM ? SetupPPDKeyTableTrayMain2M : SetupPPDKeyTableTrayMain1M;
}
SInt32 KeyCount(const TrayListData *d) {
  return d->twoM ? iCountSetupPPDKeyTableTrayMain2M : iCountSetupPPDKeyTableTrayMain1M;
}
// Null when the session has no context index, so callers have to test the result before using it.
PerContext *ContextOf(const TrayListData *d) {
  SInt32 i = PaneContextIndex(d->session);
  if (i < 0) return nullptr;
  return d->twoM ? &g2M[i] : &g1M[i];
}
PDEControlData *Data(TrayListData *d, SInt32 id) { return PaneControlData(Rows(d), RowCount(d), d->controls, id); }

ControlRef Find(WindowRef window, SInt32 id) { return PaneFindControl(window, kTraySignature, id); }

// Guards every index into the trays that comes from the browser or from lastValid. Entry 0 is left
// out: with trayCount 5 the valid numbers are 1 to 4, and of these just the enabled ones. Without
// media nothing is listed.
bool Listed(const TrayListData *d, SInt32 tray) {
  return d->media && tray >= 1 && tray < d->media->trayCount && d->media->trays[tray].enabled;
}

void ShowAlert(TrayListData *d, CFStringRef key) {
  CFStringRef message = PaneCopyLocalized(key, CFSTR("Localizable"));
  MyShowAlertArgument(kAlertCautionAlert, message, nullptr, 1, 1, nullptr, nullptr, nullptr, false, d->session);
  if (message) CFRelease(message);
}

// The tray's attribute values into the controls of its attributes.
struct AttrControl {
  SInt32 attr;
  OSType selector;
  SInt32 id;
};
// ShowTrayMedia and OnChangedItem hard-code the lengths of these arrays as 1 and 4, so a new entry
// needs both counts changed.
const AttrControl kAttr1M[] = {{kTrayAttrType, kTraySelType, 3012}};
const AttrControl kAttr2M[] = {{kTrayAttrType, kTraySelType, 3012},
                               {kTrayAttrColor, kTraySelColor, 3014},
                               {kTrayAttrPunch, kTraySelPunch, 3015},
                               {kTrayAttrWeight, kTraySelWeight, 3017}};

// Callers must have checked that d->media exists. An attribute without a value leaves its control
// as it was, possibly still showing the previous tray's choice.
void ShowTrayMedia(TrayListData *d, SInt32 tray) {
  const AttrControl *attrs = d->twoM ? kAttr2M : kAttr1M;
  SInt32 n = d->twoM ? 4 : 1;
  for (SInt32 i = 0; i < n; ++i) {
    if (!d->media->specs[attrs[i].attr].present) continue;
    PDEControlData *record = Data(d, attrs[i].id);
    CFStringRef value = TrUtilGetTrayOption(d->media, tray, attrs[i].selector);
    if (record && value) {
      // The record takes the value first, because drawing the control reads from the record. An
      // unbound record is updated without drawing.
      PDEControlDataSetPPDValueString(record, value);
      if (record->control) PDEControlDataUpdateControl(record);
    }
  }
}

// The media-type menu from a fresh option record (custom media names and
// hidden items follow the conversion dictionary).
void RebuildMediaMenu(TrayListData *d) {
  PDEControlData *type = Data(d, 3012);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  if (!type || !ppd) return;
  // The replacement is made before the old record is deleted, so a failure leaves the menu and its
  // option matching.
  PPDUIOption *fresh = CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), d->session);
  if (!fresh) return;
  DeletePPDUIOption(type->option);
  type->option = fresh;
  // The rule engine's copy of the table points at the records' options.
  if (PerContext *pc = ContextOf(d)) pc->refill = true;
  if (type->control) {
    // The record's index is held over the rebuild and written back, so that filling the menu
    // cannot change the selection by itself.
    SInt32 value = type->value;
    RebuildPopupMenuWithPPDOption(type->control, fresh);
    type->value = value;
    PDEControlDataUpdateControl(type);
  }
}

// The media context owns a MediaType record separate from the one in the dialog's control. After
// the conversion dictionary changes, both need renewing, this one here and the control's in
// RebuildMediaMenu.
void RefreshMediaSpec(TrayListData *d) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  if (!ppd || !d->media) return;
  PPDUIOption *fresh = CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), d->session);
  if (!fresh) return;
  DeletePPDUIOption(d->media->specs[kTrayAttrType].option);
  d->media->specs[kTrayAttrType].option = fresh;
}

OSStatus Update(void *data, ...);

void RedrawList(TrayListData *d) {
  if (d->list) UpdateDataBrowserItems(d->list, kDataBrowserNoItem, 0, nullptr, 0, 0);
}

// The list's text columns: the tray, then its media attributes; a column of
// an attribute the PPD lacks gets no title and no width.
void AddColumns(TrayListData *d) {
  UInt32 existing = 0;
  // A browser that already has columns is left alone, as is one whose count cannot be read.
  if (GetDataBrowserTableViewColumnCount(d->list, &existing) != 0 || existing > 0) return;
  const struct {
    OSType property;
    SInt32 attr;
    CFStringRef title;
  } columns[] = {{kTraySelName, kTrayAttrName, CFSTR("InputSlot")}, {kTraySelType, kTrayAttrType, CFSTR("MediaType")},
                 {kTraySelColor, kTrayAttrColor, CFSTR("MediaColor")}, {kTraySelPunch, kTrayAttrPunch, CFSTR("Prepunched")},
                 {kTraySelWeight, kTrayAttrWeight, CFSTR("MediaWeight")}};
  // 1M stops after the tray and media type columns, in keeping with the selectors that
  // ListItemData answers there.
  SInt32 count = d->twoM ? 5 : 2;
  for (SInt32 i = 0; i < count; ++i) {
    // The tray name column does not depend on the PPD; the others need their attribute's
    // specification.
    bool present = i == 0 || d->media->specs[columns[i].attr].present;
    DataBrowserListViewColumnDesc desc = {};
    desc.propertyDesc = {columns[i].property, kDataBrowserTextType, kDataBrowserDefaultPropertyFlags};
    desc.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
    CFStringRef title = present ? PaneCopyLocalized(columns[i].title, CFSTR("Localizable")) : nullptr;
    desc.headerBtnDesc.titleString = title;
    if (!present) desc.headerBtnDesc.maximumWidth = 1;
    AddDataBrowserListViewColumn(d->list, &desc, UInt32(i));
    // The column was still added, so the ones after it keep their positions, and it is then shrunk
    // to nothing.
    if (!present) SetDataBrowserTableViewNamedColumnWidth(d->list, columns[i].property, 0);
    if (title) CFRelease(title);
  }
}

// Evaluates the rules over the working table and returns the status of the plist rules, which
// stays 0 in 2M. Does nothing before Open has set the window or after Close has cleared it.
SInt32 UpdateWith(TrayListData *d, SInt32 reason) {
  PerContext *pc = ContextOf(d);
  if (!pc || !d->window) return 0;
  // Renewing the copy waits until it is needed, so several changes in a row cost one refill.
  // Without it, the rules would read option records that RebuildMediaMenu has deleted.
  if (pc->refill) {
    PaneFillTableCopy(Rows(d), RowCount(d), d->controls, pc->table);
    pc->refill = false;
  }
  SInt32 status = 0;
  if (d->twoM) {
    UpdateUIConstraintsSOLIDArgument(pc->table, kRows2M, cstDefinitionTrayList2M, Keys(d), KeyCount(d), d->window,
                                     d->session, nullptr);
  } else {
    // In 1M the static texts 3014 and 3013 belong to the hint area, which the built-in pass and
    // the per-tray pass share.
    CSTHintArea hint = {CFSTR("TrayList"), Find(d->window, 3014), Find(d->window, 3013)};
    UpdateUIConstraintsSOLIDArgument(pc->table, kRows1M, cstDefinitionTrayList1M, Keys(d), KeyCount(d), d->window,
                                     d->session, &hint);
    WindowRef dialogWindow = PDECoreGetRootWindowArgument(d->session);
    if (PDECoreGetCSTHelpTablePtrArgument(d->session, true))
      status = UpdateUIConstraintsPLISTArgument(pc->table, kRows1M, Keys(d), KeyCount(d), dialogWindow, d->session,
                                                nullptr, true);
    if (PDECoreGetCSTHelpTablePtrArgument(d->session, false)) {
      // A nonzero status from the first table skips the second plist pass, while the per-tray
      // evaluations below run regardless.
      if (status == 0)
        status = UpdateUIConstraintsPLISTArgument(pc->table, kRows1M, Keys(d), KeyCount(d), dialogWindow,
                                                  d->session, nullptr, false);
      oTrayCstUpdateUIConstraintsArgument(pc->table, kRows1M, Keys(d), KeyCount(d), d, d->window, d->session, &hint,
                                          false);
      oTrayListCstUpdateUIConstraintsArgument(pc->table, kRows1M, Keys(d), KeyCount(d), d, d->window, reason, false);
    }
  }
  // Comes after the rule passes, so that none of them can leave the query button enabled for a
  // printer that cannot be reached.
  if (!d->reachable)
    if (ControlRef query = Find(d->window, kTrayListQueryID)) DisableControl(query);
  return status;
}

// The body of the wait dialog's thread. The positions in args must match the array that Query
// builds, and the two flags are Query's local variables, so the thread must have finished with
// them before Query returns.
SInt32 GetAllTrays(WaitDialog *dialog, bool twoM) {
  auto *d = static_cast<TrayListData *>(dialog->args[0]);
  auto *media = static_cast<TrayMediaContext *>(dialog->args[1]);
  auto *connected = static_cast<Boolean *>(dialog->args[2]);
  auto *allMatched = static_cast<Boolean *>(dialog->args[3]);
  const TrayWaitStatus *status = &dialog->status;
  for (SInt32 t = 1; t < media->trayCount; ++t) {
    if (!media->trays[t].enabled) continue;
    SInt32 result = TrUtilGetTrayMIBOptionArgument(media, t, d->session, status);
    if (result == -30870 || result == kTrayQueryNoAnswer) {
      *connected = false;
      // Losing the printer ends a 1M read with the error code; 2M leaves the loop and returns 0,
      // so Query learns of it through the connected flag.
      if (!twoM) return result;
      break;
    }
    // Any other nonzero result is noted and the loop goes on, so one tray that does not match does
    // not stop the rest from being read.
    if (result != 0) *allMatched = false;
    if (dialog->status.load() == kWaitDialogCancelPressed) {
      *allMatched = true;
      if (!twoM) return -30870;
      break;
    }
  }
  // Custom papers have no effect on the flags or the return value: a missing answer simply ends
  // the loop, keeping what was read up to then.
  if (media->customSupported)
    for (SInt32 r = 0; r < media->customCount; ++r) {
      if (!media->customs[r].enabled) continue;
      SInt32 result = TrUtilGetCustomPaperMIBOptionArgument(media, r, d->session, status);
      if (result == kTrayQueryNoAnswer || result == -30870) break;
    }
  return 0;
}

void Query(TrayListData *d) {
  TraySnapshot trays = {}, customs = {};
  // Taken before the thread starts, because the thread writes its readings directly into d->media.
  TrUtilTakeSnapshot(d->media, &trays, &customs);
  Boolean connected = true, allMatched = true;
  // The order is a contract with GetAllTrays, which picks these up by index and casts them.
  void *args[4] = {d, d->media, &connected, &allMatched};
  SInt32 result = WaitDialogOpenOnNewThreadArgument(
      nullptr, d->session, d->twoM ? TrayList2MGetAllTrayMIBOptionByThread : TrayList1MGetAllTrayMIBOptionByThread,
      args, 4, 0, true, true);
  bool custom = d->media->customSupported;
  if (result == kWaitDialogDone) {
    if (custom) {
      // Saving comes first, since the rebuilt menu takes its custom names from the conversion
      // dictionary.
      TrUtilSavePrtCustom(d->media, d->session);
      RebuildMediaMenu(d);
    }
  } else if (result == kWaitDialogCancelled || result == kWaitDialogFailed) {
    // A failed or cancelled read leaves what was there.
    TrUtilRestoreSnapshot(d->media, &trays, &customs);
    if (custom) {
      TrUtilRemovePrtCustom(d->session);
      RebuildMediaMenu(d);
    }
    // A failed dialog counts as a lost connection even when the thread did not clear the flag
    // itself. A cancelled one keeps the flag as the thread left it.
    if (result == kWaitDialogFailed) connected = false;
  }
  // Reached on each path, after a possible restore, so the copies are released once.
  TrUtilReleaseSnapshot(d->media, &trays, &customs);
  // Precedes the title and list updates below, so that these work with the renewed media type
  // record.
  if (custom) RefreshMediaSpec(d);
  if (connected) {
    if (!allMatched) ShowAlert(d, CFSTR("MIB_SettingAlert"));
    // Selects the same tray again, because its media may have changed and the controls still show
    // the old values.
    TrayListSelectTray(d, d->lastValid);
    RedrawList(d);
  } else {
    ShowAlert(d, CFSTR("MIB_ConnectionAlert"));
    // UpdateWith checks this flag, so the button stays disabled through later rule passes until
    // the dialog is opened again and tests the connection anew.
    d->reachable = false;
    if (ControlRef query = Find(d->window, kTrayListQueryID)) DisableControl(query);
  }
}

// The list's cells: the tray's name (with the warning icon in 1M) and the
// display names of its media.
OSStatus ListItemData(void *owner, const DBItemDataEventArgs *args) {
  auto *d = static_cast<TrayListData *>(owner);
  if (args->setValue) return 0;
  // The item identifier is the tray number itself, unlike the 100 n + kind scheme of the detail
  // view.
  SInt32 tray = SInt32(args->item);
  if (!Listed(d, tray)) return 0;
  OSType selector = args->property;
  // The colour, prepunched and weight selectors are known in 2M alone; in 1M they get -4979 like
  // any foreign property.
  bool known = selector == kTraySelName || selector == kTraySelType ||
               (d->twoM && (selector == kTraySelColor || selector == kTraySelPunch || selector == kTraySelWeight));
  if (!known) return -4979;
  CFStringRef name = TrUtilCopyOptionAlias(d->media, tray, selector);
  if (name) {
    SetDataBrowserItemDataText(args->itemData, name);
    CFRelease(name);
  }
  // The icon is set in addition to the text, and the reference obtained for it is released once
  // the browser has it.
  if (selector == kTraySelName && !d->twoM && d->media->trays[tray].warning)
    if (IconRef icon = GetTrIconRefArgument(CFSTR("Warning.icns"), 0x49434E96, d->session)) {
      SetDataBrowserItemDataIcon(args->itemData, icon);
      ReleaseIconRef(icon);
    }
  return 0;
}

// Keeps the browser's selection on a listed tray. Single item messages record or reject the item,
// and the message for the whole selection brings the controls up to date.
void ListNotify(void *owner, const DBNotificationEventArgs *args) {
  auto *d = static_cast<TrayListData *>(owner);
  if (args->message == kDataBrowserItemSelected) {
    if (Listed(d, SInt32(args->item))) {
      d->lastValid = SInt32(args->item);
    } else {
      DataBrowserItemID item = args->item;
      // An item that is not listed is taken out of the selection again, and lastValid keeps the
      // previous tray.
      SetDataBrowserSelectedItems(args->browser, 1, &item, kDataBrowserItemsRemove);
    }
  } else if (args->message == kDataBrowserSelectionSetChanged) {
    DataBrowserItemID first = 0, last = 0;
    GetDataBrowserSelectionAnchor(args->browser, &first, &last);
    // With nothing selected, first stays 0, which is not listed, so a click on empty space leads
    // to the branch that selects lastValid again.
    if (Listed(d, SInt32(first))) {
      TrayListSelectTray(d, SInt32(first));
    } else {
      DataBrowserItemID item = DataBrowserItemID(d->lastValid);
      SetDataBrowserSelectedItems(args->browser, 1, &item, kDataBrowserItemsAssign);
      if (!d->twoM) UpdateWith(d, 0);
    }
  }
}

OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef event, SInt32 reserved) {
  (void)window;
  (void)event;
  (void)reserved;
  auto *d = static_cast<TrayListData *>(userData);
  // Works because the record lies inside d->controls: in 1M, &controls[1] gives row 1 and so
  // identifier 3012. Anything outside the table's rows is ignored.
  ptrdiff_t row = record - d->controls;
  if (row < 0 || row >= RowCount(d)) return 0;
  SInt32 id = Rows(d)[row].controlID;
  // The check box changes just its record here; Close carries it over into the media context.
  if (id == kTrayListKeepID) {
    PDEControlDataUpdateSetting(record);
  } else if (id == kTrayListQueryID) {
    Query(d);
  } else if (Listed(d, d->lastValid)) {
    const AttrControl *attrs = d->twoM ? kAttr2M : kAttr1M;
    SInt32 n = d->twoM ? 4 : 1;
    for (SInt32 i = 0; i < n; ++i)
      if (attrs[i].id == id) {
        // The control's state must reach the record first, because the value string on the next
        // line is read from the record.
        PDEControlDataUpdateSetting(record);
        TrUtilSetTrayOption(d->media, d->lastValid, attrs[i].selector, PDEControlDataGetPPDValueString(record));
      }
  }
  // Runs after every handled control, as a new value or a printer reading can change what the
  // rules allow.
  UpdateWith(d, 0);
  RedrawList(d);
  return 0;
}

// A failed allocation is reported as 0 with a null result, so the other callbacks test their data
// pointer.
OSStatus CreateData(bool twoM, void **out, PMPrintSession session) {
  if (!out) return -50;
  // The zeroed memory matters: TrayBrowserInstall first removes whatever its handlers structure
  // names, and ReleaseCopies tests the pointers and the snapshot flag.
  auto *d = static_cast<TrayListData *>(calloc(1, sizeof(TrayListData)));
  *out = d;
  if (!d) return 0;
  d->twoM = twoM;
  d->session = session;
  PaneInitializeControlsFromSection(Rows(d), RowCount(d), d->controls, kTrayPluginName, CFSTR("TrayList"), session);
  TrayPluginContext *plugin = TrayPluginGetContextArgument(session);
  // Borrowed from the plugin context, so DeleteData does not free it, and edits made here are seen
  // by whatever else uses that context.
  d->media = plugin ? &plugin->media : nullptr;
  return 0;
}

OSStatus CreateData1M(void **out, PMPrintSession session) { return CreateData(false, out, session); }
OSStatus CreateData2M(void **out, PMPrintSession session) { return CreateData(true, out, session); }

// Clears what it releases, so it can run at opening, closing and deletion without releasing
// anything twice.
void ReleaseCopies(TrayListData *d) {
  if (d->trayListCopy) CFRelease(d->trayListCopy);
  if (d->prtCustomCopy) CFRelease(d->prtCustomCopy);
  d->trayListCopy = d->prtCustomCopy = nullptr;
  if (d->haveSnapshot) TrUtilReleaseSnapshot(d->media, &d->snapshotTrays, &d->snapshotCustoms);
  d->haveSnapshot = false;
}

OSStatus DeleteData(void *data) {
  auto *d = static_cast<TrayListData *>(data);
  if (!d) return 0;
  ReleaseCopies(d);
  PaneFinalizeControls(Rows(d), RowCount(d), d->controls);
  free(d);
  return 0;
}

// The label and control to hide for a missing attribute. An identifier of 0 fills the gap where
// there is just one control, as for the prepunched check box.
struct Hidden {
  SInt32 attr;
  SInt32 ids[2];
};
const Hidden kHidden2M[] = {
    {kTrayAttrType, {3011, 3012}}, {kTrayAttrColor, {3013, 3014}}, {kTrayAttrPunch, {3015, 0}},
    {kTrayAttrWeight, {3016, 3017}}};

// Order matters here: the controls are bound before anything is drawn, the columns and callbacks
// exist before items are added, and a tray is selected before the rules run for the opened dialog.
OSStatus Open(void *data, WindowRef window, SInt32 arg) {
  (void)arg;
  auto *d = static_cast<TrayListData *>(data);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!d || !window || !pc || !d->media) return 0;
  d->window = window;
  // The context table outlives a single opening, so it may still hold pointers from an earlier
  // one.
  pc->refill = true;
  PaneBindControls(Rows(d), RowCount(d), d->controls, window, kTraySignature, OnChangedItem, d, Keys(d), KeyCount(d),
                   d->session);
  if (d->twoM)
    for (const Hidden &h : kHidden2M)
      if (!d->media->specs[h.attr].present)
        for (SInt32 id : h.ids)
          if (ControlRef c = id ? Find(window, id) : nullptr) HideControl(c);
  d->okPressed = false;
  d->lastValid = 1;
  // Either a Bonjour connection with Wake on LAN enabled or a passed IP address check makes the
  // printer count as reachable; otherwise UpdateWith disables the query button.
  d->reachable = (IstWakeOnLanEnable(d->session) && GetConnectionType(d->session) == kConnectionBonjour) ||
                 PDECoreCheckIPAddress(d->session);
  PDEControlData *keep = Data(d, kTrayListKeepID);
  if (keep) {
    keep->value = d->media->keepTrayList ? 1 : 0;
    if (keep->control) PDEControlDataUpdateControl(keep);
  }
  d->list = Find(window, kTrayListBrowserID);
  // If trayCount is 5 and trays 1 and 3 are disabled, this collects 2 and 4, and lastValid becomes
  // 2. With no listed tray it stays at 1 and nothing is added or selected.
  std::vector<DataBrowserItemID> trays;
  for (SInt32 t = 1; t < d->media->trayCount; ++t)
    if (Listed(d, t)) trays.push_back(DataBrowserItemID(t));
  if (!trays.empty()) d->lastValid = SInt32(trays.front());
  if (d->list) AddColumns(d);
  // Passes false for the data column because AddColumns has already supplied this list's own.
  if (d->list && TrayBrowserInstall(&d->handlers, d->list, ListItemData, ListNotify, d, false) == 0) {
    RemoveDataBrowserItems(d->list, kDataBrowserNoItem, 0, nullptr, 0);
    if (!trays.empty()) {
      AddDataBrowserItems(d->list, kDataBrowserNoItem, trays.size(), trays.data(), 0);
      DataBrowserItemID item = DataBrowserItemID(d->lastValid);
      SetDataBrowserSelectedItems(d->list, 1, &item, kDataBrowserItemsAssign);
    }
    SetDataBrowserListViewDisclosureColumn(d->list, kTraySelName, false);
  }
  TrayListSelectTray(d, d->lastValid);
  // Reason 2 is passed on opening and on reset, 0 after other changes. It reaches just the last of
  // the per-tray evaluations in 1M.
  UpdateWith(d, 2);
  // Copies left from an earlier opening are dropped before new ones overwrite the pointers.
  ReleaseCopies(d);
  if (!d->twoM) {
    CFMutableDictionaryRef model = PDECoreGetModelDictionary(d->session);
    // Close puts this copy back into the model dictionary when the dialog ends without OK. The 2M
    // dialog takes none.
    CFTypeRef list = model ? CFDictionaryGetValue(model, kPDETrayListSettingKey) : nullptr;
    if (list && CFGetTypeID(list) == CFDictionaryGetTypeID())
      d->trayListCopy = CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(list));
  }
  if (d->media->customSupported) {
    CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
    // If the user has no conversion dictionary yet, prtCustomCopy stays null, and Close takes that
    // as a sign to remove what a query has added.
    CFTypeRef custom = user ? CFDictionaryGetValue(user, kPDEConvertDictionaryKey) : nullptr;
    if (custom && CFGetTypeID(custom) == CFDictionaryGetTypeID())
      d->prtCustomCopy = CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(custom));
    // The copy holds its own references, so the user dictionary can go.
    if (user) CFRelease(user);
    d->haveSnapshot = TrUtilTakeSnapshot(d->media, &d->snapshotTrays, &d->snapshotCustoms);
  }
  return 0;
}

OSStatus Update(void *data, ...) {
  auto *d = static_cast<TrayListData *>(data);
  return d ? UpdateWith(d, 0) : 0;
}

OSStatus OnOK(void *data, WindowRef window) {
  (void)window;
  auto *d = static_cast<TrayListData *>(data);
  if (!d) return 0;
  if (!d->twoM) {
    // The check box is read straight from the control, so the file gets its state at the moment of
    // OK.
    PDEControlData *keep = Data(d, kTrayListKeepID);
    if (keep && keep->control) PDEControlDataUpdateSetting(keep);
    CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
    CFStringRef path = CreateUserPListPathString(PDECoreGetJobTicketKeyArgument(d->session),
                                                 PDECoreGetPrintQueueNameArgument(d->session));
    if (user && path) {
      // A missing check box record is saved as false. Both the dictionary and the path are needed,
      // otherwise nothing is written.
      CFDictionarySetValue(user, CFSTR("TrayListSaveConfig"), keep && keep->value ? kCFBooleanTrue : kCFBooleanFalse);
      WriteDictionaryToPlistFile(user, path);
    }
    if (user) CFRelease(user);
    if (path) CFRelease(path);
  }
  // Tells Close to keep the edits already made in the media context. It is set even when the
  // preference file could not be written.
  d->okPressed = true;
  return 0;
}

// Resets the media context first and then brings the check box, rules, list and menus into line
// with it. The selected tray stays the same, but its values are shown afresh.
void Reset(void *data, WindowRef window) {
  (void)window;
  auto *d = static_cast<TrayListData *>(data);
  if (!d || !d->media) return;
  TrUtilResetContext(d->media, true, true);
  if (PDEControlData *keep = Data(d, kTrayListKeepID)) {
    keep->value = d->media->keepTrayList ? 1 : 0;
    if (keep->control) PDEControlDataUpdateControl(keep);
  }
  UpdateWith(d, 2);
  RedrawList(d);
  TrayListSelectTray(d, d->lastValid);
}

// Undoes the edits unless OK was pressed, then lets go of the window. The restore needs the bound
// controls and the copies, so both are given up after it.
OSStatus Close(void *data, WindowRef window) {
  (void)window;
  auto *d = static_cast<TrayListData *>(data);
  if (!d || !d->media) return 0;
  if (PDEControlData *keep = Data(d, kTrayListKeepID)) {
    if (keep->control) PDEControlDataUpdateSetting(keep);
    // Stands before the okPressed test, so the check box is carried over even when the other edits
    // are undone.
    d->media->keepTrayList = keep->value != 0;
  }
  if (!d->okPressed) {
    if (!d->twoM && d->trayListCopy)
      if (CFMutableDictionaryRef model = PDECoreGetModelDictionary(d->session))
        CFDictionarySetValue(model, kPDETrayListSettingKey, d->trayListCopy);
    if (d->media->customSupported) {
      // Puts the printer's custom media back as they were at opening: the copy if there was one,
      // otherwise none.
      if (d->prtCustomCopy)
        TrUtilUpdatePrtCustom(d->session, d->prtCustomCopy);
      else
        TrUtilRemovePrtCustom(d->session);
      // Both option records are made again from the restored dictionary before the snapshot
      // returns the trays' values.
      RefreshMediaSpec(d);
      RebuildMediaMenu(d);
      if (d->haveSnapshot) TrUtilRestoreSnapshot(d->media, &d->snapshotTrays, &d->snapshotCustoms);
    }
  }
  ReleaseCopies(d);
  PaneUnbindControls(Rows(d), RowCount(d), d->controls);
  TrayBrowserRemove(&d->handlers);
  d->list = nullptr;
  // With the window gone, a late call to UpdateWith returns before it touches any control.
  d->window = nullptr;
  return 0;
}

OSStatus SaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  (void)window;
  auto *d = static_cast<TrayListData *>(data);
  // The kind is passed through unchanged; the context decides what goes into the dictionary, and
  // the dialog adds nothing of its own.
  if (d && d->media) TrUtilSaveContext(d->media, dict, kind, d->session);
  return 0;
}

OSStatus LoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  (void)window;
  auto *d = static_cast<TrayListData *>(data);
  if (d && d->media) TrUtilLoadContext(d->media, dict, kind, true, d->session);
  return 0;
}

// The two tables differ in their first entry alone. It fixes twoM in the data, and the shared
// callbacks go by that flag from then on.
const DialogCallbackTable kTrayList1MVTable = {CreateData1M, DeleteData, Open,    Close,   Update,
                                               OnOK,         Reset,      nullptr, SaveData, LoadData,
                                               nullptr,      nullptr,    nullptr, nullptr};
const DialogCallbackTable kTrayList2MVTable = {CreateData2M, DeleteData, Open,    Close,   Update,
                                               OnOK,         Reset,      nullptr, SaveData, LoadData,
                                               nullptr,      nullptr,    nullptr, nullptr};

}  // namespace

extern "C" {

const DialogCallbackTable *TrayList1MDlgQueryInterface(void) { return &kTrayList1MVTable; }
const DialogCallbackTable *TrayList2MDlgQueryInterface(void) { return &kTrayList2MVTable; }

// The wait dialog's thread procedure takes no dialog type, so two entry points supply it. 1M gives
// up with a code when the printer is lost or the user cancels, while 2M returns 0.
SInt32 TrayList1MGetAllTrayMIBOptionByThread(WaitDialog *dialog) { return GetAllTrays(dialog, false); }
SInt32 TrayList2MGetAllTrayMIBOptionByThread(WaitDialog *dialog) { return GetAllTrays(dialog, true); }

// An unlisted tray is ignored, leaving title, menus and lastValid as they were.
void TrayListSelectTray(TrayListData *d, SInt32 tray) {
  if (!d || !d->media) return;
  if (!Listed(d, tray)) return;
  // OnChangedItem writes edits to this tray, so it has to change together with the values the
  // controls show.
  d->lastValid = tray;
  CFStringRef name = TrUtilCopyOptionAlias(d->media, tray, kTraySelName);
  if (ControlRef title = Find(d->window, kTrayListTitleID)) {
    MyFormatArgument args[] = {{kMyFormatArgString, 0, name}};
    CFStringRef text = MyCreateLocalizedMessage(CFSTR("Localizable"), CFSTR("InputSlotTitle"), args, 1);
    if (text) {
      SetStaticTextCFString(title, text, true);
      CFRelease(text);
    }
  }
  // Released after the message is built, since the argument array merely refers to it.
  if (name) CFRelease(name);
  ShowTrayMedia(d, tray);
  // The 1M rules are evaluated per tray and so must follow the selection; in 2M selecting a tray
  // starts no rule pass.
  if (!d->twoM) UpdateWith(d, 0);
}

}  // extern "C"
