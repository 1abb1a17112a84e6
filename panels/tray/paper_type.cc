// The paper type dialog PaperType2M: the media of the job's own tray (tray
// record 0), changed only on OK.
#include <stdlib.h>

#include "pane_support.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "tray_main_panes.h"
#include "tray_plugin.h"
#include "util/util.h"

namespace {

// Taking the literal as a reference to char[5] admits exactly four characters and the terminator,
// so a kind of another length does not compile.
constexpr OSType K(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
#define ROW(id, kind, key) {(id), 0, K(kind), (key), -1, nullptr}

enum { kRows = 8 };
// A recordOffset of 0 gives the static texts records too, so the loops below can run over
// controls[i] for all kRows rows. The first four rows must keep their order, because kAttrs refers
// to them by index.
const ControlTableRow kTable[kRows] = {
    ROW(3003, "popb", CFSTR("MediaType")), ROW(3005, "popb", CFSTR("TSMediaColor")),
    ROW(3006, "cbox", CFSTR("Prepunched")), ROW(3008, "popb", CFSTR("TSMediaWeight")),
    ROW(3001, "stxt", nullptr),            ROW(3002, "stxt", nullptr),
    ROW(3004, "stxt", nullptr),            ROW(3007, "stxt", nullptr),
};

// Ties one media attribute to its tray selector, its row in kTable and the controls to hide when
// its spec is not present. An id of 0 fills an unused place, as for the check box 3006, which has
// no separate label row.
struct Attr {
  SInt32 attr;
  OSType selector;
  SInt32 row;
  SInt32 ids[2];
};
const Attr kAttrs[] = {{kTrayAttrType, kTraySelType, 0, {3002, 3003}},
                       {kTrayAttrColor, kTraySelColor, 1, {3004, 3005}},
                       {kTrayAttrPunch, kTraySelPunch, 2, {3006, 0}},
                       {kTrayAttrWeight, kTraySelWeight, 3, {3007, 3008}}};

// The end row alone still matters: a compiled list, unlike a null one, makes PaneRunRules
// re-enable the pane before its later passes.
const CSTRule cstDefinitionPaperType2M[1] = {PaneEndRule()};

struct Data {
  PDEControlData controls[kRows];
  TrayMediaContext *media;
  WindowRef window;
  PMPrintSession session;
};

// The rules work on this copy of the table, one for each print dialog context, which outlives
// Data. refill marks a copy that must be taken again from the current records.
struct PerContext {
  ControlTableRow table[kRows];
  Boolean refill;
};
PerContext gPerContext[kPDECoreContextMax];

PerContext *ContextOf(const Data *d) {
  SInt32 i = PaneContextIndex(d->session);
  return i >= 0 ? &gPerContext[i] : nullptr;
}

// Runs the rules again after opening, a change or a reset. Without an open window or a context
// index it returns at once.
OSStatus Update(void *data, ...) {
  auto *d = static_cast<Data *>(data);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!pc || !d->window) return 0;
  // Open only sets the flag; the copy is taken here, after Open has loaded the tray's values into
  // the records.
  if (pc->refill) {
    PaneFillTableCopy(kTable, kRows, d->controls, pc->table);
    pc->refill = false;
  }
  SInt32 count = 0;
  const PPDUIConstraint *list = TrayMainGetConstraintList(kTrayMain2M, d->session, &count);
  PaneRunRules(pc->table, kRows, cstDefinitionPaperType2M, SetupPPDKeyTableTrayMain2M, iCountSetupPPDKeyTableTrayMain2M,
               d->window, nullptr, d->session, nullptr, list, count);
  return 0;
}

OSStatus OnChangedItem(void *userData, WindowRef, PDEControlData *, EventRef, SInt32) {
  auto *d = static_cast<Data *>(userData);
  return Update(d, d->window);
}

OSStatus CreateData(void **out, PMPrintSession session) {
  if (!out) return -50;
  auto *d = static_cast<Data *>(calloc(1, sizeof(Data)));
  *out = d;
  // A failed allocation gives the caller null with status 0, so the later callbacks test their
  // data pointer first.
  if (!d) return 0;
  d->session = session;
  PaneInitializeControlsFromSection(kTable, kRows, d->controls, kTrayPluginName, CFSTR("TrayList"), session);
  TrayPluginContext *plugin = TrayPluginGetContextArgument(session);
  // Borrowed from the plug-in context, so DeleteData leaves it alone. While it is null, Open and
  // OnOK do nothing.
  d->media = plugin ? &plugin->media : nullptr;
  return 0;
}

OSStatus DeleteData(void *data) {
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  PaneFinalizeControls(kTable, kRows, d->controls);
  free(d);
  return 0;
}

ControlRef Find(WindowRef window, SInt32 id) { return PaneFindControl(window, kTraySignature, id); }

OSStatus Open(void *data, WindowRef window, SInt32) {
  auto *d = static_cast<Data *>(data);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!d || !window || !pc || !d->media) return 0;
  // Set before binding, because the change handler leads to Update, which does nothing without a
  // window.
  d->window = window;
  pc->refill = true;
  PaneBindControls(kTable, kRows, d->controls, window, kTraySignature, OnChangedItem, d, SetupPPDKeyTableTrayMain2M,
                   iCountSetupPPDKeyTableTrayMain2M, d->session);
  for (const Attr &a : kAttrs) {
    // A present attribute replaces the record's initial value with that of tray record 0, and a
    // null value keeps the initial one. Without the color spec, for example, 3004 and 3005 are
    // both hidden.
    if (d->media->specs[a.attr].present) {
      CFStringRef value = TrUtilGetTrayOption(d->media, 0, a.selector);
      if (value) PDEControlDataSetPPDValueString(&d->controls[a.row], value);
    } else {
      for (SInt32 id : a.ids)
        if (ControlRef c = id ? Find(window, id) : nullptr) HideControl(c);
    }
  }
  for (SInt32 i = 0; i < kRows; ++i)
    if (d->controls[i].control) PDEControlDataUpdateControl(&d->controls[i]);
  Update(d, window);
  return 0;
}

// The one place here that writes tray record 0, so leaving without OK keeps its media. The
// settings are updated first because the values are then read from the records, and attributes
// without a spec are skipped.
OSStatus OnOK(void *data, WindowRef) {
  auto *d = static_cast<Data *>(data);
  if (!d || !d->media) return 0;
  for (SInt32 i = 0; i < kRows; ++i)
    if (d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
  for (const Attr &a : kAttrs)
    if (d->media->specs[a.attr].present)
      TrUtilSetTrayOption(d->media, 0, a.selector, PDEControlDataGetPPDValueString(&d->controls[a.row]));
  return 0;
}

// Puts the defaults into the records and bound controls only; the tray record keeps its media
// until OnOK.
void Reset(void *data, WindowRef window) {
  auto *d = static_cast<Data *>(data);
  if (!d) return;
  for (SInt32 i = 0; i < kRows; ++i) {
    PDEControlDataSetDefaultSetting(&d->controls[i]);
    if (d->controls[i].control) PDEControlDataUpdateControl(&d->controls[i]);
  }
  if (window) Update(d, window);
}

OSStatus Close(void *data, WindowRef) {
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  // The records outlive the binding and are finalized in DeleteData. Clearing the window then
  // stops any later Update.
  PaneUnbindControls(kTable, kRows, d->controls);
  d->window = nullptr;
  return 0;
}

OSStatus Nothing(void *, WindowRef, CFMutableDictionaryRef, SInt32) { return 0; }
OSStatus NoSummary(void *, CFMutableArrayRef, CFMutableArrayRef, SInt32) { return 0; }
OSStatus GetTitle(void *, CFStringRef *title) {
  // The caller receives a new string and owns it.
  if (!title) return -1;
  *title = PaneCopyLocalized(CFSTR("TrayList2M_Title"), CFSTR("Localizable"));
  return 0;
}

const DialogCallbackTable kPaperType2MVTable = {CreateData, DeleteData, Open,     Close,     Update,
                                                OnOK,       Reset,      nullptr,  Nothing,   Nothing,
                                                GetTitle,   NoSummary,  nullptr,  nullptr};

}  // namespace

extern "C" const DialogCallbackTable *PaperType2MDlgQueryInterface(void) { return &kPaperType2MVTable; }
