// The Cover detail view: the paper the job is printed on (its input slot
// and, when the job names a fixed tray, the media the Tray panel keeps for
// that tray). Built on the Tray detail view's blocks.
#include <string.h>

#include "core/pde_core.h"
#include "cover_plugin.h"
#include "pane_support.h"
#include "panelkit/summary_text.h"
#include "store/model_dictionary.h"
#include "store/store_context.h"
#include "store/ticket_access.h"

namespace {

// Fills a data browser with up to twelve numbered lines about the job's paper. Initialization
// builds the option records, reads the ticket, finds the browser and lists the line numbers; the
// text of a line is worked out from the options and job values when the browser asks for it. An
// update therefore only rereads the ticket and requests a redraw. One option index is shared by
// kLabels, view->options and view->job.values, with the input slot at 0 and the media at 1 to 4.
const CFStringRef kLabels[kTrayDetailOptionCount] = {CFSTR("InputSlot"), CFSTR("MediaType"), CFSTR("MediaColor"),
                                                     CFSTR("Prepunched"), CFSTR("MediaWeight")};

bool IsAuto(CFStringRef slot) { return slot && CFStringCompare(slot, CFSTR("Auto"), kCFCompareCaseInsensitive) == 0; }

// Supplies the text of one cell. Attempts to set a value are ignored, and a line without text
// leaves the cell empty without an error.
OSStatus ItemData(void *owner, const DBItemDataEventArgs *args) {
  auto *view = static_cast<CoverDetailView *>(owner);
  if (args->setValue) return 0;
  if (args->property != TESSARO_FOURCC('d', 'a', 't', 'a')) return -4979;
  CFStringRef text = CoverDetailCopyLineText(view, SInt32(args->item % 100));
  if (text) {
    SetDataBrowserItemDataText(args->itemData, text);
    CFRelease(text);
  }
  return 0;
}

void Notify(void *, const DBNotificationEventArgs *) {}

// Heading, a label and value per option the view has, separator.
void ListItems(CoverDetailView *view) {
  RemoveDataBrowserItems(view->browser, kDataBrowserNoItem, 0, nullptr, 0);
  // Room for the heading, two lines for each of five options and the separator. Option 2 uses ids
  // 6 and 7; a missing option leaves a gap instead of shifting later ids, because
  // CoverDetailCopyLineText computes the option from the id.
  DataBrowserItemID ids[12];
  ItemCount n = 0;
  ids[n++] = 1;
  for (SInt32 option = 0; option < kTrayDetailOptionCount; ++option)
    if (view->options[option]) {
      ids[n++] = DataBrowserItemID(2 + 2 * option);
      ids[n++] = DataBrowserItemID(3 + 2 * option);
    }
  ids[n++] = 12;
  AddDataBrowserItems(view->browser, kDataBrowserNoItem, n, ids, 0);
}

}  // namespace

extern "C" {

Boolean GetTrayTicketInfoArgument(CoverDetailView *view, PMPrintSession session) {
  if (!view || !view->options[0]) return false;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (view->options[1] && ppd)
    if (PPDUIOption *fresh = CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), session)) {
      DeletePPDUIOption(view->options[1]);
      view->options[1] = fresh;
    }
  for (CFStringRef &value : view->job.values) value = nullptr;
  CFMutableDictionaryRef ticket = GetPPDDict(session);
  CFMutableDictionaryRef model = PDECoreGetModelDictionary(session);
  if (ticket && model) {
    // The ticket goes first because it supplies the slot in values[0], which then selects the tray
    // entry below.
    UpdateTrayInfoItem(view, &view->job, ticket, true);
    CFTypeRef list = CFDictionaryGetValue(model, kPDETrayListSettingKey);
    CFStringRef slot = view->job.values[0];
    if (list && CFGetTypeID(list) == CFDictionaryGetTypeID() && slot && !IsAuto(slot)) {
      CFTypeRef entry = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), slot);
      if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID())
        UpdateTrayInfoItem(view, &view->job, static_cast<CFDictionaryRef>(entry), false);
    }
  }
  // Runs even when the ticket or model is missing, with the values just cleared.
  ValidateTrayInfoItem(view, &view->job);
  return true;
}

CFStringRef CoverDetailCopyLineText(const CoverDetailView *view, SInt32 kind) {
  if (!view) return nullptr;
  if (kind == 1) return PaneCopyLocalized(CFSTR("BodyText"), CFSTR("Core"));
  if (kind == 12) return CFStringCreateCopy(nullptr, CFSTR("----------------"));
  if (kind < 2 || kind > 11) return nullptr;
  // Kinds 4 and 5 both give option 1: the even one is its label, the odd one its value.
  SInt32 option = (kind - 2) / 2;
  if (!view->options[option]) return nullptr;
  if (kind % 2 == 0) {
    CFStringRef label = PaneCopyLocalized(kLabels[option], CFSTR("Core"));
    CFStringRef text = MyCopyCFStringWithIndent(label, 4, true);
    CFRelease(label);
    return text;
  }
  CFStringRef name = PPDUIOptionKeyToAlias(view->options[option], view->job.values[option]);
  return name ? MyCopyCFStringWithIndent(name, 8, false) : nullptr;
}

OSStatus CoverDetailViewInitializeArgument(CoverDetailView *view, PMPrintSession session) {
  if (!view) return 0;
  // Whatever the record held is dropped without release, so it must be new or already finalized.
  memset(view, 0, sizeof *view);
  view->signature = kCoverSignature;
  view->job.shown = true;
  TrayDetailMakeOptions(view, session);
  bool media = view->options[1] || view->options[2] || view->options[3] || view->options[4];
  // Needs the input slot and at least one media option; otherwise the browser stays unfilled and
  // updates do nothing.
  view->available = view->options[0] && media && GetTrayTicketInfoArgument(view, session);
  ControlRef browser = nullptr;
  ControlID id = {kCoverSignature, 2901};
  WindowRef window = PDECoreGetRootWindowArgument(session);
  OSStatus status = window ? GetControlByID(window, &id, &browser) : -30583;
  if (status != 0 || !browser) {
    view->available = false;
    return status ? status : -30583;
  }
  view->browser = browser;
  if (view->available && TrayBrowserInstall(&view->handlers, browser, ItemData, Notify, view, true) == 0) ListItems(view);
  return 0;
}

OSStatus CoverDetailViewUpdateArgument(CoverDetailView *view, PMPrintSession session) {
  if (!view || !view->available || !PDECoreIsEmbededArgument(session)) return 0;
  GetTrayTicketInfoArgument(view, session);
  UpdateDataBrowserItems(view->browser, kDataBrowserNoItem, 0, nullptr, 0, 0);
  return 0;
}

OSStatus CoverDetailViewFinalize(CoverDetailView *view) { return TrayDetailViewFinalize(view); }

}  // extern "C"
