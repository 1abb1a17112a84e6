// The print-position dialog of the Finishing panel.
#include "print_position_dialog.h"

#include <stdarg.h>
#include <stddef.h>

#include <initializer_list>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "device/device_picture.h"
#include "dialog_kit.h"
#include "finishing_utils.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Runs a dialog that picks one of three print positions and keeps it as a word in the session's
// ticket or in the user preferences. The control table ties controls to records in the dialog
// data, so create, open, update, reset and close can hand the same table to shared helpers.
// Opening loads the ticket first and the preferences over it, then shows the records. Each change
// runs the rules pass, and OK reads the controls back before saving. Create must come before open,
// and close must undo open before the data is deleted.
constexpr SInt32 kSlots = kPDECoreContextMax;
#define kCustomKey CFSTR("CustomPrintPosition")
#define kOptionKey CFSTR("PrintPosition")
#define kSaveKey CFSTR("PrintPositionSaveSettings")

// Turns a member's offset into the table's record column; -1 there marks a control that has no
// record in the dialog data.
constexpr SInt32 Rec(size_t offset) { return static_cast<SInt32>(offset); }

const ControlTableRow kControlTable[kPrintPositionControlRows] = {
    {8001, -1, kFnKindStxt, nullptr, -1, nullptr},
    {kPrintPositionRadio, Rec(offsetof(PrintPosition1MDlgData, position)), kFnKindRgrp, kCustomKey, -1, nullptr},
    {kPrintPositionPopup, Rec(offsetof(PrintPosition1MDlgData, option)), kFnKindPopb, kOptionKey, -1, nullptr},
    {kPrintPositionPicture, Rec(offsetof(PrintPosition1MDlgData, picture)), kFnKindPict, nullptr, -1, nullptr},
    {8102, -1, kFnKindStxt, nullptr, -1, nullptr},
    {kPrintPositionArrow, -1, kFnKindIcon, nullptr, -1, nullptr},
    {8201, -1, kFnKindPush, nullptr, -1, nullptr},
    {8202, -1, kFnKindPush, nullptr, -1, nullptr},
    {8301, -1, kFnKindGrpb, nullptr, -1, nullptr},
    {kPrintPositionSaveSwitch, Rec(offsetof(PrintPosition1MDlgData, save)), kFnKindCbox, nullptr, -1, nullptr},
};

// Holds only the end marker, so the rules pass gets no rules from this list.
const CSTRule cstDefinitionPrintPostion1M[] = {FN_END_RULE};

// Position value -> picture file.
const struct {
  SInt32 value;
  // The scan in PictureDrawEvent stops at the row with value 0, so 0 can't serve as a position.
  // The pictures are named by side: the top position shows Left.tif and the bottom one Right.tif.
  CFStringRef file;
} kPrPositionFileTable[] = {{kPrintPositionTop, CFSTR("Left.tif")},
                            {kPrintPositionCenter, CFSTR("Center.tif")},
                            {kPrintPositionBottom, CFSTR("Right.tif")},
                            {0, nullptr}};

// The order is tied to the position values, which are the index plus one. PositionOf turns
// "center" into 2, and saving 2 writes entry 1, "Center". Reordering the words would change what
// stored values mean.
const CFStringRef kPositionWords[] = {CFSTR("Top"), CFSTR("Center"), CFSTR("Bottom")};

// File-wide state for the rules pass, with one entry per dialog slot, so dialogs in different
// slots don't share a flag or a table copy.
Boolean bCstInit[kSlots];
ControlTableRow kControlTableMulti[kSlots][kPrintPositionControlRows];

PrintPosition1MDlgData *D(void *data) { return static_cast<PrintPosition1MDlgData *>(data); }

// 1, 2 or 3 for "Top", "Center", "Bottom" (case ignored), else 0.
SInt32 PositionOf(CFTypeRef word) {
  // The type check comes first because the word may come from a preference or settings dictionary,
  // where any CF type can turn up, and CFStringCompare needs a string.
  if (!word || CFGetTypeID(word) != CFStringGetTypeID()) return 0;
  for (SInt32 i = 0; i < 3; ++i)
    if (CFStringCompare(static_cast<CFStringRef>(word), kPositionWords[i], kCFCompareCaseInsensitive) ==
        kCFCompareEqualTo)
      return i + 1;
  return 0;
}

// While the print position is not off, "CustomPrintPosition" goes into
// "PrintPosition", and the pop-up's record follows.
void CopyCustomIntoOption(PrintPosition1MDlgData *d) {
  if (IsPrintPositionOff(d->session)) return;
  CFStringRef value = nullptr;
  PrintPositionValueCompareTicket(d->session, kCustomKey, kOptionKey, &value);
  if (value) PDEControlDataSetPPDValueString(&d->option, value);
}

void SetControlValues(PrintPosition1MDlgData *d) {
  for (PDEControlData *record : {&d->position, &d->option, &d->save}) FnShowRecord(d->session, record);
}

// The radio group's default is the entry's "Default" word, else the top.
void AdjustRecord(void *owner, const ControlTableRow *, PDEControlData *record, CFDictionaryRef entry) {
  // The helper passes in other records too; only the position record has its default replaced. A
  // missing entry, a non-string or an unknown word all end as the top position.
  if (record != &D(owner)->position) return;
  CFTypeRef def = entry ? CFDictionaryGetValue(entry, CFSTR("Default")) : nullptr;
  SInt32 position = PositionOf(def);
  record->defaultValue = position ? position : kPrintPositionTop;
}

// Paints the picture for the current position value, so a change shows only after the control is
// redrawn. It returns eventNotHandledErr even after painting, which lets the event go on to other
// handlers. The file is looked up before anything is created, so the early exits have nothing to
// release.
OSStatus PictureDrawEvent(EventHandlerCallRef, EventRef event, void *userData) {
  PrintPosition1MDlgData *d = D(userData);
  if (!d || !d->window || !d->picture.control) return eventNotHandledErr;
  CGContextRef context = nullptr;
  if (GetEventParameter(event, kDeviceViewDrawContextParam, kDeviceViewDrawContextParam, nullptr, sizeof context,
                        nullptr, &context) != 0 || !context)
    return eventNotHandledErr;
  CFStringRef file = nullptr;
  for (SInt32 i = 0; kPrPositionFileTable[i].value; ++i)
    if (kPrPositionFileTable[i].value == d->position.value) file = kPrPositionFileTable[i].file;
  if (!file) return eventNotHandledErr;
  CFStringRef pictures = PDECoreCopyPictDirectoryPathString();
  if (!pictures) return eventNotHandledErr;
  CFStringRef path = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@/%@"), pictures,
                                              CFSTR("PrintPosition"), file);
  CFRelease(pictures);
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
  CFRelease(path);
  const CGRect rect = MyGetControlCGRect(d->window, d->picture.control);
  CGContextSaveGState(context);
  CGContextSetRGBFillColor(context, 0.6, 0.6, 0.6, 1);
  CGContextFillRect(context, rect);
  if (url) MyDrawImageFileToContext(context, rect, url);
  // A 30 percent white veil over the grey or the image. Where the image is missing, the 0.6 grey
  // ends as 0.6 * 0.7 + 0.3 = 0.72.
  CGContextSetRGBFillColor(context, 1, 1, 1, 0.3);
  CGContextFillRect(context, rect);
  CGContextRestoreGState(context);
  if (url) CFRelease(url);
  return eventNotHandledErr;
}

OSStatus PositionChanged(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32) {
  PrintPosition1MDlgData *d = D(userData);
  if (!d || !record) return 0;
  // The record must take the new setting before the picture is redrawn, since the draw handler
  // chooses its file from position.value. Other controls go straight to the rules pass.
  if (record == &d->position && record->control) {
    PDEControlDataUpdateSetting(record);
    PDEControlDataUpdateControl(record);
    if (d->picture.control) Draw1Control(d->picture.control);
  }
  return PrintPosition1MDlgUpdate(d, window);
}

}  // namespace

extern "C" {

// Copies one ticket entry to another and returns 0 even when there was nothing to copy. In that
// case *value is left untouched, so callers must set it to null beforehand. The string handed back
// through value is not owned by the caller.
OSStatus PrintPositionValueCompareTicket(PMPrintSession session, CFStringRef fromKey, CFStringRef toKey,
                                         CFStringRef *value) {
  if (!session) return -50;
  CFStringRef from = nullptr;  // not owned
  if (PDECustomGetJobTicketPPDDict(session, fromKey, &from) == 0 && from) {
    // The source string is only borrowed, so a separate copy is stored under the second key.
    CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, from);
    PDECustomSetJobTicketPPDDict(session, toKey, copy);
    CFRelease(copy);
    if (value) PDECustomGetJobTicketPPDDict(session, toKey, value);
  }
  return 0;
}

OSStatus PrintPosition1MDlgCreateDataArgument(void **out, PMPrintSession session) {
  PrintPosition1MDlgData *d = nullptr;
  if (OSStatus status = FnNewDialogData(out, session, &d)) return status;
  CFTypeRef section = nullptr;
  // Only section is released, and only at the end, because group is still read by the switch
  // loading below.
  CFDictionaryRef group = FnCopyGroupSettings(session, CFSTR("PrintPosition"), &section);
  FnInitializeRecords(session, group, kControlTable, kPrintPositionControlRows, d, AdjustRecord);
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  d->save.value = 0;
  PDEControlDataLoadDefaultBoolean(&d->save, group, kSaveKey);
  // The default is taken before the user's own preference is laid on top, so a reset goes back to
  // the group's setting and not to the user's last choice.
  d->save.defaultValue = d->save.value;
  FnLoadSwitch(&d->save, user, group, kSaveKey);
  if (user) CFRelease(user);
  if (section) CFRelease(section);
  return 0;
}

OSStatus PrintPosition1MDlgDeleteData(void *data) {
  if (data) FnDeleteDialogData(data, kControlTable, kPrintPositionControlRows);
  return 0;
}

// Returns 0 even when the shared open step fails, leaving the window and draw handler unset.
OSStatus PrintPosition1MDlgOpen(void *data, WindowRef window, SInt32) {
  PrintPosition1MDlgData *d = D(data);
  if (!d || !FnOpenDialog(bCstInit, kControlTable, kPrintPositionControlRows, d, PositionChanged, window, d->session))
    return 0;
  d->window = window;
  if (d->picture.control) {
    const EventTypeSpec draw[] = {{kEventClassControl, kEventControlDraw}};
    // Both the UPP and the handler reference are kept in the dialog data, because Close needs them
    // to undo this installation.
    d->drawUPP = NewEventHandlerUPP(PictureDrawEvent);
    InstallControlEventHandler(d->picture.control, d->drawUPP, 1, draw, d, &d->drawHandler);
  }
  // Kind 1 is the ticket and kind 2 the user preferences; the later load wins. With "Top" in the
  // ticket and "Bottom" in preferences whose save switch is on, the position ends as 3. With the
  // switch off it stays 1.
  if (CFMutableDictionaryRef ticket = GetPPDDict(d->session)) PrintPosition1MDlgLoadData(d, window, ticket, 1);
  if (CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session)) {
    PrintPosition1MDlgLoadData(d, window, user, 2);
    CFRelease(user);
  }
  // Controls are filled only after both loads, so they show the merged result.
  SetControlValues(d);
  PrintPosition1MDlgUpdate(d, window);
  ControlID arrow = {TESSARO_FOURCC('T', 'S', 'F', 'n'), kPrintPositionArrow};
  ControlRef icon = nullptr;
  if (GetControlByID(window, &arrow, &icon) == 0 && icon)
    PDECoreSetIconArgument(CFSTR("pv/PrintPosition/arrow_L.icns"), icon, TESSARO_FOURCC('I', 'C', 'N', 'C'),
                           d->session);
  return 0;
}

// The variable part must hold one WindowRef, which is read before any check, so callers have to
// pass it even when it is null. A window without a slot makes the call do nothing.
OSStatus PrintPosition1MDlgUpdate(void *data, ...) {
  PrintPosition1MDlgData *d = D(data);
  va_list args;
  va_start(args, data);
  WindowRef window = va_arg(args, WindowRef);
  va_end(args);
  if (!d || FnDialogSlot(d->session, window) < 0) return 0;
  SInt32 status = FnUpdateDialogRules(kControlTableMulti, bCstInit, kControlTable, d, cstDefinitionPrintPostion1M,
                                      window, d->session);
  // This takes the custom position from the ticket, not from the position record, so a choice not
  // yet saved doesn't reach the option here.
  CopyCustomIntoOption(d);
  return status;
}

OSStatus PrintPosition1MDlgOnOK(void *data, WindowRef window) {
  PrintPosition1MDlgData *d = D(data);
  if (!d) return 0;
  // Controls are read into the records first, so that both the rules pass and the save see what
  // the user last chose. Records without a control keep their value.
  for (PDEControlData *record : {&d->position, &d->option, &d->save})
    if (record->control) PDEControlDataUpdateSetting(record);
  PrintPosition1MDlgUpdate(d, window);
  FnWriteSwitch(d->session, kSaveKey, d->save.value == 1);
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(d->session, kPDEPrintSettingsTicketName, &ticket);
  CFMutableDictionaryRef dict = GetPPDDict(d->session);
  // The GetTicket status counts only when there is no dictionary to write to; a missing dictionary
  // with a good status gives -50.
  if (!dict) return status != 0 ? status : -50;
  PrintPosition1MDlgSaveData(d, window, dict, 1);
  return 0;
}

void PrintPosition1MDlgReset(void *data, WindowRef window) {
  PrintPosition1MDlgData *d = D(data);
  if (!d) return;
  for (PDEControlData *record : {&d->position, &d->option, &d->save}) FnResetRecord(d->session, record);
  // Without a window only the records are reset, and no control is touched.
  if (window) {
    SetControlValues(d);
    PrintPosition1MDlgUpdate(d, window);
  }
}

OSStatus PrintPosition1MDlgClose(void *data, WindowRef) {
  PrintPosition1MDlgData *d = D(data);
  if (!d) return 0;
  // The handler is removed before its UPP is disposed, since it still refers to it. Clearing both
  // fields keeps a second close from releasing them again.
  if (d->drawHandler) RemoveEventHandler(d->drawHandler);
  if (d->drawUPP) DisposeEventHandlerUPP(d->drawUPP);
  d->drawHandler = nullptr;
  d->drawUPP = nullptr;
  FnDisposeDialogHandlers(d, kControlTable, kPrintPositionControlRows);
  // PictureDrawEvent tests this field and draws nothing once it is null.
  d->window = nullptr;
  return 0;
}

OSStatus PrintPosition1MDlgSaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  PrintPosition1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  // Both keys go first, so a disabled record or a position outside 1 to 3 leaves no stale word
  // behind. For preferences (kind 2) with the save switch off, they simply stay removed.
  CFDictionaryRemoveValue(dict, kCustomKey);
  CFDictionaryRemoveValue(dict, kOptionKey);
  if (d->save.value == 1 || kind != 2) {
    if (d->position.enabled && d->position.value >= 1 && d->position.value <= 3)
      CFDictionarySetValue(dict, kCustomKey, kPositionWords[d->position.value - 1]);
    if (d->option.enabled)
      if (CFStringRef choice = PDEControlDataGetPPDValueString(&d->option)) {
        CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, choice);
        CFDictionarySetValue(dict, kOptionKey, copy);
        CFRelease(copy);
      }
  }
  // Acts on the session's ticket, whichever dictionary was passed in.
  CopyCustomIntoOption(d);
  return 0;
}

// Loads the two choices from a ticket or preference dictionary. Empty or non-string entries reset
// an enabled record to its default for kind 1, but leave it alone for kind 2, so the values loaded
// from the ticket survive. Disabled records are never changed.
OSStatus PrintPosition1MDlgLoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  PrintPosition1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  if (kind == 2) {
    CFTypeRef save = CFDictionaryGetValue(dict, kSaveKey);
    // Without a Boolean switch the preferences count as not saved: the switch gets its default
    // back and the position and option stay as they were.
    if (!save || CFGetTypeID(save) != CFBooleanGetTypeID()) {
      d->save.value = d->save.defaultValue;
      return 0;
    }
    d->save.value = CFBooleanGetValue(static_cast<CFBooleanRef>(save)) ? 1 : 0;
    if (d->save.value == 0) return 0;
  }
  CFTypeRef custom = CFDictionaryGetValue(dict, kCustomKey);
  bool customEmpty = !custom || CFGetTypeID(custom) != CFStringGetTypeID() ||
                     CFStringGetLength(static_cast<CFStringRef>(custom)) == 0;
  if (d->position.enabled) {
    if (!customEmpty) {
      // An unknown word such as "Left" gives 0 and keeps the current position, instead of falling
      // back to the default.
      if (SInt32 position = PositionOf(custom)) d->position.value = position;
    } else if (kind == 1) {
      PDEControlDataSetDefaultSetting(&d->position);
    }
  }
  CFTypeRef option = CFDictionaryGetValue(dict, kOptionKey);
  bool optionEmpty = !option || CFGetTypeID(option) != CFStringGetTypeID() ||
                     CFStringGetLength(static_cast<CFStringRef>(option)) == 0;
  if (d->option.enabled) {
    if (!optionEmpty)
      PDEControlDataSetPPDValueString(&d->option, static_cast<CFStringRef>(option));
    else if (kind == 1)
      PDEControlDataSetDefaultSetting(&d->option);
  }
  return 0;
}

OSStatus PrintPosition1MDlgGetTitle(void *, CFStringRef *title) {
  return FnCopyTitle(CFSTR("Position1M_Title"), title);
}

OSStatus PrintPosition1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode) {
  PrintPosition1MDlgData *d = D(data);
  if (!d || !titles || !values) return 0;
  CFStringRef custom = nullptr;  // not owned
  // With no custom position in the ticket, nothing is appended and the call still succeeds.
  if (PDECustomGetJobTicketPPDDict(d->session, kCustomKey, &custom) != 0 || !custom) return 0;
  // Center is the fallback, used for "Center" and for any word the tests below don't match. The
  // off state is tested first, so it wins over a stored position.
  CFStringRef key = CFSTR("Position1M_Center");
  if (IsPrintPositionOff(d->session) || CFEqual(custom, CFSTR("Off")))
    key = CFSTR("Position1M_Off");
  else if (CFEqual(custom, CFSTR("Top")))
    key = CFSTR("Position1M_Top");
  else if (CFEqual(custom, CFSTR("Bottom")))
    key = CFSTR("Position1M_Bottom");
  // Not indented in any mode.
  (void)mode;
  CFStringRef title = FnCopyLocalized(CFSTR("Position1M_PrintPosition"));
  CFStringRef value = FnCopyLocalized(key);
  FnAppendSummary(titles, values, title, value);
  return 0;
}

// The entries are positional, so their order must follow the members of DialogCallbackTable; null
// marks a slot this dialog doesn't fill.
const DialogCallbackTable kPrintPosition1MVTable = {
    PrintPosition1MDlgCreateDataArgument, PrintPosition1MDlgDeleteData, PrintPosition1MDlgOpen,
    PrintPosition1MDlgClose,              PrintPosition1MDlgUpdate,     PrintPosition1MDlgOnOK,
    PrintPosition1MDlgReset,              nullptr,                      PrintPosition1MDlgSaveData,
    PrintPosition1MDlgLoadData,           PrintPosition1MDlgGetTitle,   PrintPosition1MDlgGetSummary,
    nullptr,                              nullptr,
};

// Hands out a pointer to the constant table, which callers must not free.
const DialogCallbackTable *PrintPosition1MDlgQueryInterface(void) { return &kPrintPosition1MVTable; }

}  // extern "C"
