// The dynamic name-server dialog and its run-time controls.
//
// Frames here are flipped (y from the top edge), so the templates' steps are
// measured from the bottom of the template before down to the top of the
// next, and a window that grows keeps its top: what the bottom-up layout
// keeps at its distance from the bottom edge moves down instead.
#include "name_server_dynamic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "core/pde_core.h"
#include "device_information.h"
#include "framework/ts_functions.h"
#include "middle_server_store.h"
#include "output_settings.h"
#include "store/store.h"
#include "util/util.h"

using namespace appkit;

namespace {

constexpr double kRoomBelowEntries = 100;  // the bottom separator and the buttons
// A cap on the entries built from one record, whatever ArraySize it reports. It also bounds how
// far a list from the printer can make the window grow.
constexpr int kMaxControls = 100;
constexpr int kMaxSelections = 20;
// 49 zones from +12:00 down to -12:00 in half-hour steps, plus the closing "  --" item. The loop
// in mDateTimeCreateValue must add exactly this many, because TimeZoneOf takes index 49 as "no
// zone".
constexpr int kTimeZoneItems = 50;

// Text of a record field: up to its first NUL and at most size bytes, cut
// at a character boundary; control characters and broken sequences from the
// printer never reach a control.
std::string FieldText(const char *text, size_t size) {
  std::string out;
  size_t n = strnlen(text, size);
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xE3 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x81 matches no pattern and gets 0, which the next test rejects.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // A single byte below 0x20 is dropped with no replacement, while a broken sequence leaves a
    // '?'. The result can therefore be shorter than the field but is never longer.
    if (len > 1 || c >= 0x20) out.append(text + i, len);
    i += len;
  }
  return out;
}

// Record fields need not end in a NUL, so at most 15 bytes are copied into a zeroed buffer that
// ends the text for strtol. A field without leading digits gives 0, which callers must tell apart
// by their own range checks.
int NumberOf(const char *text, size_t size) {
  char buf[16] = {};
  std::memcpy(buf, text, std::min(size, sizeof buf - 1));
  return static_cast<int>(std::strtol(buf, nullptr, 10));
}

// The template's y is a step from the previous bottom, not a position. With *posY 100, a step of 8
// and a height of 22, the view gets top 108 and *posY becomes 130. A negative step puts a view on
// the same row as the one before.
NSRect Place(const NSRect &t, double *posY) {
  double top = *posY + t.origin.y;
  *posY = top + t.size.height;
  return NSMakeRect(t.origin.x, top, t.size.width, t.size.height);
}

// The template's place as a step from prevBottom; prevBottom moves to its bottom.
NSRect Measure(const View *v, double *prevBottom) {
  // The counterpart of Place. A title at y 20 with height 17 leaves prevBottom at 37; an edit
  // field at y 18 then gets the step -19, which Place later turns back into the same offset beside
  // a new title.
  NSRect f = v->Frame();
  NSRect r = NSMakeRect(f.origin.x, f.origin.y - *prevBottom, f.size.width, f.size.height);
  *prevBottom = f.origin.y + f.size.height;
  return r;
}

// The hexadecimal text of a value, as the job filter reads it.
std::string Hex(const std::string &text) {
  // Two digits per byte, so "AB" takes four characters. The additional byte leaves room for a
  // terminator and is cut off again by the resize.
  std::string out(text.size() * 2 + 1, '\0');
  TSCStringEncode(reinterpret_cast<const UInt8 *>(text.data()), out.data(), static_cast<SInt32>(text.size()));
  out.resize(text.size() * 2);
  return out;
}

// Sets one text option in the ticket. If either string cannot be made, for example because the
// value is not valid UTF-8, the ticket stays unchanged. Both strings are created here, so each is
// released here whether or not it was stored.
void SetOption(CFMutableDictionaryRef ticket, const std::string &key, const std::string &value) {
  CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key.c_str(), kCFStringEncodingUTF8);
  CFStringRef v = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(value.data()),
                                          static_cast<CFIndex>(value.size()), kCFStringEncodingUTF8, false);
  if (k && v) CFDictionarySetValue(ticket, k, v);
  if (k) CFRelease(k);
  if (v) CFRelease(v);
}

// A null view, or one that is not a Control, yields "", so callers can pass a slot whose control
// was never made.
std::string TextOf(View *v) {
  auto *c = dynamic_cast<Control *>(v);
  return c ? c->StringValue() : std::string();
}

// The time-zone item's hours and minutes ("" for "  --").
void TimeZoneOf(View *v, std::string *hour, std::string *minute) {
  // Leaves both outputs untouched for a missing pop-up, no selection or the last item, so the
  // caller has to pass in empty strings.
  auto *p = dynamic_cast<PopUpButton *>(v);
  int index = p ? p->IndexOfSelectedItem() : -1;
  if (index < 0 || index >= kTimeZoneItems - 1) return;
  // Zones count in hundredths of an hour. Index 13 gives 550, so "5" and "30"; index 25 gives -50,
  // so "0" and "-30". The minutes carry their own sign because an hour of 0 cannot show one.
  int value = 1200 - 50 * index;
  *hour = std::to_string(value / 100);
  *minute = std::to_string(value % 100 == 0 ? 0 : value < 0 ? -30 : 30);
}

const _SummaryKeyTable kCustomOnly[] = {{0, nullptr, true}};

}  // namespace

// Removes the options mCollectJobOptions writes, whatever number of items an earlier OK left.
// Other keys, such as "NameServerPublic", stay in the ticket.
void NameServerRemoveJobOptions(CFMutableDictionaryRef ticket) {
  if (!ticket) return;
  CFIndex n = CFDictionaryGetCount(ticket);
  std::vector<const void *> keys(static_cast<size_t>(n));
  if (n) CFDictionaryGetKeysAndValues(ticket, keys.data(), nullptr);
  // Matches are collected first and removed afterwards, so the scan works on a fixed list of keys.
  // The pointers are borrowed from the dictionary, and each is used for its own removal and not
  // again.
  std::vector<CFStringRef> doomed;
  for (const void *k : keys) {
    if (!k || CFGetTypeID(k) != CFStringGetTypeID()) continue;
    std::string name = TSCopyUTF8(static_cast<CFStringRef>(k));
    // rfind with position 0 tests for a prefix, so it catches "NameServerItemNumber_2" as well as
    // the date form "NameServerItemNumber_2_1".
    if (name == "NameServerType" || name == "NameServerScreenID" || name == "NameServerItemCount" ||
        name.rfind("NameServerItemID_", 0) == 0 || name.rfind("NameServerItemNumber_", 0) == 0)
      doomed.push_back(static_cast<CFStringRef>(k));
  }
  for (CFStringRef k : doomed) CFDictionaryRemoveValue(ticket, k);
}

// ---- The dialog ------------------------------------------------------------------------------

const std::string &NameServerDlg2M::BaseName() const {
  // Kept in a static because the method returns a reference, which must stay valid after the call.
  static const std::string name = TSRuntimeName("NameServerDlg2M");
  return name;
}

// The entry nodes are raw heap memory that the dialog owns through mControls, so they have to be
// freed here if no closing path did it before.
NameServerDlg2M::~NameServerDlg2M() { mRemoveControl(); }

// The names are plain strings, which the compiler cannot check against the members beside them.
// The later code tests most outlets for null before it uses them.
void NameServerDlg2M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oPublicUserCheckBox", &oPublicUserCheckBox);
  b.Outlet("oSeparatorTop", &oSeparatorTop);
  b.Outlet("oMask00_HintIcon", &oMask00_HintIcon);
  b.Outlet("oMask01_HintText", &oMask01_HintText);
  b.Outlet("oMask10_EditTitle", &oMask10_EditTitle);
  b.Outlet("oMask11_EditText", &oMask11_EditText);
  b.Outlet("oMask20_RadioTitle", &oMask20_RadioTitle);
  b.Outlet("oMask21_Radio", &oMask21_Radio);
  b.Outlet("oMask30_PopUpTitle", &oMask30_PopUpTitle);
  b.Outlet("oMask31_PopUp", &oMask31_PopUp);
  b.Outlet("oMask40_StaticTitle", &oMask40_StaticTitle);
  b.Outlet("oMask41_StaticText", &oMask41_StaticText);
  b.Outlet("oMask50_DateTimeTitle", &oMask50_DateTimeTitle);
  b.Outlet("oMask51_DateTime_0_YearTitle", &oMask51_DateTime_0_YearTitle);
  b.Outlet("oMask51_DateTime_1_YearEdit", &oMask51_DateTime_1_YearEdit);
  b.Outlet("oMask51_DateTime_2_YearSlash", &oMask51_DateTime_2_YearSlash);
  b.Outlet("oMask52_DateTime_0_MonthTitle", &oMask52_DateTime_0_MonthTitle);
  b.Outlet("oMask52_DateTime_1_MonthEdit", &oMask52_DateTime_1_MonthEdit);
  b.Outlet("oMask52_DateTime_2_MonthSlash", &oMask52_DateTime_2_MonthSlash);
  b.Outlet("oMask53_DateTime_0_DayTitle", &oMask53_DateTime_0_DayTitle);
  b.Outlet("oMask53_DateTime_1_DayEdit", &oMask53_DateTime_1_DayEdit);
  b.Outlet("oMask54_DateTime_0_HourTitle", &oMask54_DateTime_0_HourTitle);
  b.Outlet("oMask54_DateTime_1_HourEdit", &oMask54_DateTime_1_HourEdit);
  b.Outlet("oMask54_DateTime_2_HourSlash", &oMask54_DateTime_2_HourSlash);
  b.Outlet("oMask55_DateTime_0_MiniuteTitle", &oMask55_DateTime_0_MiniuteTitle);
  b.Outlet("oMask55_DateTime_1_MiniuteEdit", &oMask55_DateTime_1_MiniuteEdit);
  b.Outlet("oMask56_DateTime_0_TimezoneTitle", &oMask56_DateTime_0_TimezoneTitle);
  b.Outlet("oMask56_DateTime_1_TimezonePopUp", &oMask56_DateTime_1_TimezonePopUp);
  b.Outlet("oSeparatorBottom", &oSeparatorBottom);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oOKButton", &oOKButton);
}

void NameServerDlg2M::CMMakeCTLtable() {
  // The check box is the one row with a key, so it is the one value CMSaveValues can find. The
  // zero row ends the table.
  const CTLTableEntry table[] = {{9802, oPublicUserCheckBox, 'cbox', CFSTR("NameServerPublic")},
                                 {9811, oOKButton, 'push', nullptr},
                                 {9812, oCancelButton, 'push', nullptr},
                                 {9813, oHelpButton, 'push', nullptr},
                                 {9814, oResetButton, 'push', nullptr},
                                 {0, nullptr, 0, nullptr}};
  mCTLtableRef = SpInitControls(table, 9811, 9812);
  // The templates have to be measured before CMWillShow builds entries from them, and after the
  // outlets are bound.
  mUIResourceInfo();
}

// The context is kept as a plain pointer and not freed here. mSession reads the session through it
// at each use, so it must outlive the dialog's use of it.
void NameServerDlg2M::CMInitialize(void *context) { mPluginContext = static_cast<OutputPluginContext *>(context); }

void NameServerDlg2M::CMWillShow() {
  // An earlier showing that ended by its close box left its entries.
  mRemoveControl();
  // Also hides the caution icon and hint text that an earlier showing without a stored flag may
  // have left visible.
  mHideMaskControls(nullptr);
  TSSessionRef session = mSession();
  UInt32 storedFlag = 0;
  // Without a stored renewal flag there is nothing to compare with, so the dialog shows the alert
  // and asks the device for nothing. No entries are built in that case.
  if (!LoadCustomLinkAPIFlag(session, &storedFlag)) {
    if (CGImageRef caution = GetSystemIconRefArgument('caut')) {
      if (oMask00_HintIcon) {
        oMask00_HintIcon->SetImage(caution);
        oMask00_HintIcon->SetHidden(false);
      }
      // The image reference is released here even when there is no icon view to show it.
      CGImageRelease(caution);
    }
    if (oMask01_HintText) {
      oMask01_HintText->SetStringValue(TSCopyUTF8(SpLocalizedString(CFSTR("NameServer2M_ConnectAlert"))));
      oMask01_HintText->SetHidden(false);
    }
    return;
  }
  // Put up around the device queries below. Each path from here must reach WaitMessageEnd, so do
  // not add a return in between.
  TSWaitRef wait =
      WaitMessageStart(this, mPluginContext ? mPluginContext->waitWindow : nullptr, 1, oOKButton);
  UInt32 deviceFlag = 0;
  _MiddleServerSetting *fetched = nullptr, *stored = nullptr;
  const _MiddleServerSetting *record = nullptr;
  // The full record is fetched just when the device's flag differs from the stored one. If the
  // flag cannot be read, is unchanged, or the fetch fails, record stays null and the stored copy
  // is tried next.
  if (MyLAPIGetInformartion(session, kLAPIInfoRenewalFlag, &deviceFlag) == 0 && deviceFlag != storedFlag) {
    if (MyLAPIGetInformartion(session, kLAPIInfoMiddleServer, &fetched) == 0 && fetched) {
      SaveCustomLinkAPIStruct(session, fetched);
      record = fetched;
    }
  }
  // Both pointers may end up set or null independently, and record is just an alias of one of
  // them. That is why the two are freed separately below.
  if (!record && LoadCustomLinkAPIStruct(session, &stored)) record = stored;
  WaitMessageEnd(wait);
  // This must come before the frees. The entries copy their texts and IDs out of the record, so
  // nothing points into it afterwards.
  if (record) mMakeNewControls(record);
  if (fetched) LAPIFreeMiddleServerSetting(fetched);
  if (stored) LAPIFreeMiddleServerSetting(stored);
}

void NameServerDlg2M::CMActEvent(Control *, int controlID, char *) {
  // Reset, Help and the run-time entries change nothing.
  if (controlID == 9811 || controlID == 9812) mEventOK_Cancel(controlID == 9811);
}

void NameServerDlg2M::mEventOK_Cancel(BOOL ok) {
  // Giving up the first responder ends any editing in progress, so the text being typed is in its
  // field before mCollectJobOptions reads it.
  if (Window *w = GetWindow()) w->MakeFirstResponder(nullptr);
  // Has to run before mRemoveControl, which deletes the nodes the values are read from. Cancel
  // skips it and leaves the job's options as they were.
  if (ok) mCollectJobOptions();
  SpCloseWindow(ok);
  mRemoveControl();
}

// May follow an OK or Cancel that already removed the entries: the list is then empty and the call
// does nothing.
void NameServerDlg2M::CMTerminate() { mRemoveControl(); }

BOOL NameServerDlg2M::CMIsSavePreference(char *) { return YES; }
BOOL NameServerDlg2M::CMIsLoadPreference(TSDictionaryRef) { return YES; }

int NameServerDlg2M::CMSaveValues(TSDictionaryRef container, int type) {
  if (!container) return 0;
  // The public-user choice is the table's only value: the entries typed
  // into the run-time controls never reach a container here.
  for (int i = 0; i < PDEControlDataTblGetCount(mCTLtableRef); ++i) {
    PDEControlData *record = PDEControlDataGetByIndex(mCTLtableRef, i);
    CFStringRef key = PDEControlDataKey(record);
    // Passes over rows without a key, such as the push buttons, and records that are not enabled
    // or have no options.
    if (!key || !PDEControlDataInitEnable(record) || !record->option) continue;
    if (CFStringRef value = PDEControlDataGetPPDValueString(record, 0))
      MyTicketSetKeyValueArgument(container, type, key, value, false, mSession());
  }
  return 0;
}

// Takes nothing from the container and reports 0, the same result CMSaveValues gives.
int NameServerDlg2M::CMLoadValues(TSDictionaryRef, int, BOOL) { return 0; }

const _SummaryKeyTable *NameServerDlg2M::CMSummaryTable() { return kCustomOnly; }

void NameServerDlg2M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values,
                                BOOL indent) {
  TSSessionRef session = mSession();
  if (!IsNameServerEnableArgument(session)) return;
  CFStringRef label = SpLocalizedString(CFSTR("NameServer2M_PublicUser"));
  // indent picks the source of the value. Without it the value comes from the job ticket and is
  // owned here; with it the value is read from check box 9802 and must not be released. Keeping
  // owned apart makes the release below right in both cases.
  CFStringRef owned = indent ? nullptr : CoreJobTicketGetPpdAliasArgument(CFSTR("NameServerPublic"), session);
  CFStringRef value = indent ? SpCTLKeyValue(9802, NO) : owned;
  // Label and value are added together or not at all, so the two arrays stay in step.
  if (label && value) {
    MakeSummaryLabelWithIndent(labels, label, indent ? 4 : 0, 0);
    CoArrayAddObject(values, value);
  }
  if (owned) CFRelease(owned);
}

// ---- Job options --------------------------------------------------------------------------

void NameServerDlg2M::mCollectJobOptions() {
  CFMutableDictionaryRef ticket = GetPPDDict(mSession());
  if (!ticket) return;
  // Old items go first. If the last OK wrote five items and this one writes three, items 4 and 5
  // would otherwise stay in the ticket beside a count of 3.
  NameServerRemoveJobOptions(ticket);
  SetOption(ticket, "NameServerType", "Dynamic");
  SetOption(ticket, "NameServerScreenID", mScreenId);
  // Counts the items written, not the nodes visited. For a string, a text and a toggle, the text
  // is skipped and the toggle becomes item 2, so the numbers have no gaps.
  int item = 0;
  for (_UIControlINFO *node = mControls; node; node = node->next) {
    View *first = node->count > 0 ? node->controls[0] : nullptr;
    std::string value;
    // A continue inside this switch goes on to the next node, before item is raised. That is how
    // an entry without a usable control or value takes up no number.
    switch (node->kind) {
      case kLAPIControlString:
      case kLAPIControlNumeric:
      case kLAPIControlStringSelection:
      case kLAPIControlSearchString:
        if (!first) continue;
        value = TextOf(first);
        break;
      case kLAPIControlToggle:
        // Row 0 is the button mMakeToggleControl titles with TrueButtonName, so it is sent as "1".
        if (auto *m = dynamic_cast<Matrix *>(first)) value = m->SelectedRow() == 0 ? "1" : "0";
        else continue;
        break;
      case kLAPIControlStaticSelection: {
        auto *p = dynamic_cast<PopUpButton *>(first);
        int index = p ? p->IndexOfSelectedItem() : -1;
        // Index -1 means nothing is selected. The ID is sent rather than the visible name, which
        // relies on selectionIds having the same order as the pop-up's items.
        if (index < 0 || index >= static_cast<int>(node->selectionIds.size())) continue;
        value = node->selectionIds[static_cast<size_t>(index)];
        break;
      }
      case kLAPIControlDateAndTime:
        // For a date entry type holds the display type, 1 to 4. A count of 0 means the slots were
        // never made, and the reads below would have no array to use.
        if (node->type < 1 || node->type > 4 || node->count == 0) continue;
        break;
      default:
        // A text, a kind without a value, or one the job's options cannot carry.
        continue;
    }
    ++item;
    SetOption(ticket, "NameServerItemID_" + std::to_string(item), node->controlId);
    if (node->kind != kLAPIControlDateAndTime) {
      // The value is "<kind>=<hex>", so a toggle set to true ends in "=31". Hex keeps characters
      // such as "=" in typed text from mixing with the separator.
      SetOption(ticket, "NameServerItemNumber_" + std::to_string(item), std::to_string(node->kind) + "=" + Hex(value));
      continue;
    }
    // Date and time: one sub-value per part, in the filter's order.
    const int start = node->type == 3 ? 0 : 8;
    std::vector<std::string> parts;
    // The slots follow the order in which mDateTimeCreateValue adds its views: 0 is the year
    // title, 1 the year field, 2 the slash, and so on. Slots 1, 4 and 7 are year, month and day.
    if (node->type != 3)
      for (int slot : {1, 4, 7}) parts.push_back(TextOf(node->controls[slot]));
    // Hour and minute sit at 9 and 12 after the eight date slots, or at 1 and 4 when there is no
    // date.
    if (node->type != 2)
      for (int slot : {start + 1, start + 4}) parts.push_back(TextOf(node->controls[slot]));
    if (node->type == 4) {
      // Both stay empty for "  --" and are still added, so a type 4 entry has seven sub-values and
      // their positions do not shift.
      std::string hour, minute;
      TimeZoneOf(node->controls[start + 6], &hour, &minute);
      parts.push_back(hour);
      parts.push_back(minute);
    }
    // Sub-values count from 1. A type 3 entry as item 2 with hour "9" gives
    // "NameServerItemNumber_2_1" the value "4_3=39".
    for (size_t k = 0; k < parts.size(); ++k)
      SetOption(ticket, "NameServerItemNumber_" + std::to_string(item) + "_" + std::to_string(k + 1),
                "4_" + std::to_string(node->type) + "=" + Hex(parts[k]));
  }
  // Written last, when the number of items is known, and also when it is 0.
  SetOption(ticket, "NameServerItemCount", std::to_string(item));
}

// ---- Measuring and laying out ------------------------------------------------------------

void NameServerDlg2M::mHideMaskControls(int *count) {
  // The templates are hidden and not removed, since mUIResourceInfo still reads their frames and
  // fonts afterwards.
  View *views[] = {oMask00_HintIcon,
                   oMask01_HintText,
                   oMask10_EditTitle,
                   oMask11_EditText,
                   oMask20_RadioTitle,
                   oMask21_Radio,
                   oMask30_PopUpTitle,
                   oMask31_PopUp,
                   oMask40_StaticTitle,
                   oMask50_DateTimeTitle,
                   oMask51_DateTime_0_YearTitle,
                   oMask51_DateTime_1_YearEdit,
                   oMask51_DateTime_2_YearSlash,
                   oMask52_DateTime_0_MonthTitle,
                   oMask52_DateTime_1_MonthEdit,
                   oMask52_DateTime_2_MonthSlash,
                   oMask53_DateTime_0_DayTitle,
                   oMask53_DateTime_1_DayEdit,
                   oMask54_DateTime_0_HourTitle,
                   oMask54_DateTime_1_HourEdit,
                   oMask54_DateTime_2_HourSlash,
                   oMask55_DateTime_0_MiniuteTitle,
                   oMask55_DateTime_1_MiniuteEdit,
                   oMask56_DateTime_0_TimezoneTitle,
                   oMask56_DateTime_1_TimezonePopUp};
  for (View *v : views)
    if (v) v->SetHidden(true);
  if (count) *count = 23;
}

void NameServerDlg2M::mMoveBottomGroup(double dy) {
  Window *w = GetWindow();
  if (!w || dy == 0) return;
  // The views that keep their place. The run-time entries join them below; anything else in the
  // window, hidden templates included, moves by dy.
  std::set<View *> top = {oPublicUserCheckBox, oSeparatorTop};
  for (_UIControlINFO *node = mControls; node; node = node->next) {
    // A label that could not be made is null here, which does no harm because the set is just
    // compared with real subviews.
    top.insert(node->label);
    for (int i = 0; i < node->count; ++i) top.insert(node->controls[i]);
  }
  for (auto &v : w->ContentView()->Subviews())
    if (!top.count(v.get())) TSMoveControl(v.get(), 0, 0, dy);
}

void NameServerDlg2M::mUIResourceInfo() {
  mHideMaskControls(nullptr);
  Window *w = GetWindow();
  if (!w || !oMask01_HintText) return;
  mUIResInfo.windowSz = NSMakeRect(0, 0, 450, 400);
  NSRect hint = oMask01_HintText->Frame();
  // The first entry starts where the hint text stands. This is read before mMoveBottomGroup runs,
  // because the hint is one of the views that call moves.
  mUIResInfo.startPosY = hint.origin.y;
  NSRect frame = w->Frame();
  // Negative when the window is taller than 400: a height of 900 gives -500, and the bottom group
  // moves up by that much.
  const double dy = 400 - frame.size.height;
  w->SetFrame(NSMakeRect(frame.origin.x, frame.origin.y, 450, 400));
  mMoveBottomGroup(dy);

  // The hint's frame is read again because it may just have moved. The templates moved with it by
  // the same dy, so the steps between them are unchanged.
  double previous = oMask01_HintText->Frame().origin.y + oMask01_HintText->Frame().size.height;
  UIResInfo &r = mUIResInfo;
  UIResDateTime &d = r.dateTime;
  struct Entry {
    View *view;
    NSRect *rect;
    Font *font;
  };
  // The order matters: each step is measured from the bottom of the view listed before. It has to
  // match the order in which entries place their parts, such as title before value and year before
  // month. A null font marks a template whose font is not copied.
  const Entry entries[] = {
      {oMask10_EditTitle, &r.edit.title, &r.edit.titleFont},
      {oMask11_EditText, &r.edit.value, &r.edit.valueFont},
      {oMask20_RadioTitle, &r.radio.title, &r.radio.titleFont},
      {oMask21_Radio, &r.radio.value, nullptr},
      {oMask30_PopUpTitle, &r.popUp.title, &r.popUp.titleFont},
      {oMask31_PopUp, &r.popUp.value, nullptr},
      {oMask40_StaticTitle, &r.staticText.title, &r.staticText.titleFont},
      {oMask50_DateTimeTitle, &d.title, &d.titleFont},
      {oMask51_DateTime_0_YearTitle, &d.year.title, &d.year.titleFont},
      {oMask51_DateTime_1_YearEdit, &d.year.value, &d.year.valueFont},
      {oMask51_DateTime_2_YearSlash, &d.yearSlash, &d.yearSlashFont},
      {oMask52_DateTime_0_MonthTitle, &d.month.title, &d.month.titleFont},
      {oMask52_DateTime_1_MonthEdit, &d.month.value, &d.month.valueFont},
      {oMask52_DateTime_2_MonthSlash, &d.monthSlash, &d.monthSlashFont},
      {oMask53_DateTime_0_DayTitle, &d.day.title, &d.day.titleFont},
      {oMask53_DateTime_1_DayEdit, &d.day.value, &d.day.valueFont},
      {oMask54_DateTime_0_HourTitle, &d.hour.title, &d.hour.titleFont},
      {oMask54_DateTime_1_HourEdit, &d.hour.value, &d.hour.valueFont},
      {oMask54_DateTime_2_HourSlash, &d.hourSlash, &d.hourSlashFont},
      {oMask55_DateTime_0_MiniuteTitle, &d.minute.title, &d.minute.titleFont},
      {oMask55_DateTime_1_MiniuteEdit, &d.minute.value, &d.minute.valueFont},
      {oMask56_DateTime_0_TimezoneTitle, &d.timezone.title, &d.timezone.titleFont},
      {oMask56_DateTime_1_TimezonePopUp, &d.timezone.value, nullptr},
  };
  for (const Entry &e : entries) {
    // A missing template keeps its rectangle as it was and does not move previous, so the next one
    // is measured from the last view present.
    if (!e.view) continue;
    *e.rect = Measure(e.view, &previous);
    if (e.font) *e.font = e.view->GetFont();
  }
  // The radio template gives one cell: its rows share the frame's height.
  if (oMask21_Radio && oMask21_Radio->NumberOfRows() > 0)
    r.radio.value.size.height = oMask21_Radio->Frame().size.height / oMask21_Radio->NumberOfRows();
}

void NameServerDlg2M::mMakeNewControls(const _MiddleServerSetting *record) {
  Window *w = GetWindow();
  if (!w || !record) return;
  // Remembered for mCollectJobOptions, which runs after the record has been freed.
  mScreenId = FieldText(record->Screen.Id, sizeof record->Screen.Id);
  const double height = w->Frame().size.height;
  double posY = mUIResInfo.startPosY;
  // A negative size counts as 0 and a size above 100 as 100, so the loop stays bounded for any
  // number in the record.
  const int count = std::min<int>(std::max<int>(record->ControlList.ArraySize, 0), kMaxControls);
  for (int i = 0; i < count; ++i) {
    const _Control &c = record->ControlList.Control[i];
    // posY is passed along by address: each entry starts from the bottom of the one before. The
    // result is not checked, so an entry that fails does not stop the rest.
    mMakeControlType(c.Type, &posY, &c);
  }
  posY += kRoomBelowEntries;
  // Entries ending at 350 need 450, so a window of 400 grows by 50 and its bottom group moves down
  // by 50. The test works on the current height, so a shorter list later does not shrink the
  // window again.
  if (posY <= height) return;
  // The entries do not fit: the window grows by the missing height and
  // keeps its top; the buttons keep their distance from the bottom.
  NSRect f = w->Frame();
  w->SetFrame(NSMakeRect(f.origin.x, f.origin.y, f.size.width, posY));
  mMoveBottomGroup(posY - height);
}

SInt32 NameServerDlg2M::mMakeControlType(int type, double *posY, const _Control *control) {
  Window *w = GetWindow();
  if (!posY || !control || !w) return -1;
  auto *node = new (std::nothrow) _UIControlINFO();
  if (!node) return -108;
  node->type = type;
  // type and kind start out equal. For a date entry mDateTimeCreateValue later replaces type with
  // the display type, while kind keeps the control type that mCollectJobOptions switches on.
  node->kind = type;
  // A text has just its label. A date entry starts at 0 because mDateTimeCreateValue sets the
  // count and allocates the slots itself; a 1 here would allocate an array that is then
  // overwritten and lost.
  node->count = (type == kLAPIControlDateAndTime || type == kLAPIControlText) ? 0 : 1;
  node->controlId = FieldText(control->Id, sizeof control->Id);
  // Appended at the end, so the list keeps the record's order and the job's item numbers follow
  // it. The node is linked before its views exist, so mRemoveControl can also free one that was
  // left half built.
  _UIControlINFO **tail = &mControls;
  while (*tail) tail = &(*tail)->next;
  *tail = node;

  // An unknown type falls back to this empty group: its label gets a zero-sized rectangle and posY
  // does not move.
  static const UIResGroup kNone = {};
  const UIResGroup *group = &kNone;
  NSRect labelTemplate = CGRectZero;
  Font labelFont;
  std::string text = FieldText(control->CustomName, sizeof control->CustomName);
  switch (type) {
    case kLAPIControlString:
    case kLAPIControlNumeric:
    case kLAPIControlStringSelection:
    case kLAPIControlSearchString:
      group = &mUIResInfo.edit;
      break;
    case kLAPIControlToggle:
      group = &mUIResInfo.radio;
      break;
    case kLAPIControlDateAndTime:
      labelTemplate = mUIResInfo.dateTime.title;
      labelFont = mUIResInfo.dateTime.titleFont;
      break;
    case kLAPIControlText:
      group = &mUIResInfo.staticText;
      text = FieldText(control->TextControl.Value, sizeof control->TextControl.Value);
      break;
    case kLAPIControlStaticSelection:
    case kLAPIControlStaticMultipleSelection:
    case kLAPIControlSelection:
      group = &mUIResInfo.popUp;
      break;
    default:
      break;
  }
  if (type != kLAPIControlDateAndTime) {
    labelTemplate = group->title;
    labelFont = group->titleFont;
  }
  // Place runs before the label is made, so posY moves on even if making it fails, and the value
  // below still lands in its usual position.
  auto label = TSCreateStaticText(Place(labelTemplate, posY));
  if (label) {
    label->SetFont(labelFont);
    label->SetStringValue(text);
    // The content view takes ownership, and the node keeps a borrowed pointer for later removal.
    node->label = w->ContentView()->Add(std::move(label));
  }
  // The trailing parentheses set the slots to null. The tag loop and mRemoveControl test for null,
  // so a control that could not be made is simply passed over.
  if (node->count > 0) node->controls = new (std::nothrow) View *[static_cast<size_t>(node->count)]();
  if (node->count > 0 && !node->controls) node->count = 0;

  View *value = nullptr;
  switch (type) {
    case kLAPIControlString:
    case kLAPIControlNumeric:
    case kLAPIControlStringSelection:
    case kLAPIControlSearchString:
      value = mMakeStringControl(type, posY, control);
      break;
    case kLAPIControlToggle:
      value = mMakeToggleControl(posY, &control->ToggleControl);
      break;
    case kLAPIControlStaticSelection:
    case kLAPIControlStaticMultipleSelection:
      value = mMakeSelectionControl(type, posY, control, node);
      break;
    case kLAPIControlDateAndTime:
      mDateTimeCreateValue(node, posY, &control->DateAndTimeControl);
      break;
    // kLAPIControlSelection ends up here too: it has a label from the pop-up template but no value
    // control, and its slot stays null.
    default:
      break;
  }
  if (value && node->count > 0) node->controls[0] = value;
  // Tags are spaced 100 apart: slot 4 of the third entry gets the base plus 204. An entry has at
  // most 15 slots, so the ranges do not overlap.
  for (int k = 0; k < node->count; ++k)
    if (node->controls[k]) node->controls[k]->SetTag(kNameServerEntryTagBase + 100 * mNumOfControls + k);
  ++mNumOfControls;
  return 0;
}

TextField *NameServerDlg2M::mMakeStringControl(int kind, double *posY, const _Control *control) {
  Window *w = GetWindow();
  if (!w) return nullptr;
  bool masked = false;
  std::string text;
  switch (kind) {
    case kLAPIControlString:
      masked = control->StringControl.DisplayType == 2;
      // Max comes from the record, so it is limited to the size of the array. Even an oversized
      // Max cannot make FieldText read past the field.
      text = FieldText(control->StringControl.Value, std::min<size_t>(control->StringControl.Max,
                                                                      sizeof control->StringControl.Value));
      break;
    case kLAPIControlNumeric: {
      masked = control->NumericControl.DisplayType == 2;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(control->NumericControl.Value));
      text = std::string(buf).substr(0, 10);
      break;
    }
    case kLAPIControlStringSelection:
      text = FieldText(control->StringSelectionControl.Value,
                       std::min<size_t>(control->StringSelectionControl.Max, sizeof control->StringSelectionControl.Value));
      break;
    case kLAPIControlSearchString:
      text = FieldText(control->SearchStringControl.Value,
                       std::min<size_t>(control->SearchStringControl.Max, sizeof control->SearchStringControl.Value));
      break;
    default:
      return nullptr;
  }
  // The masked variant is a choice made at creation, so the display type has to be known before
  // the field is made.
  auto field = TSCreateEditText(masked ? YES : NO, Place(mUIResInfo.edit.value, posY));
  if (!field) return nullptr;
  field->SetFont(mUIResInfo.edit.valueFont);
  field->SetStringValue(text);
  // The text may be a password, so the local copy is wiped once the field has it.
  WipeString(&text);
  field->SetAction([](Control *) {});
  return w->ContentView()->Add(std::move(field));
}

Matrix *NameServerDlg2M::mMakeToggleControl(double *posY, const _ToggleControl *member) {
  Window *w = GetWindow();
  if (!w) return nullptr;
  // The template is one cell high, because mUIResourceInfo divided its height by the number of
  // rows. Place would move posY by a single cell, so the position is worked out here: with top 100
  // and a cell of 20, posY becomes 140.
  const NSRect &t = mUIResInfo.radio.value;
  double top = *posY + t.origin.y;
  *posY = top + 2 * t.size.height;
  auto radio = TSCreateRadioButton(2, NSMakeRect(t.origin.x, top, t.size.width, 2 * t.size.height));
  if (!radio) return nullptr;
  radio->SetAction([](Control *) {});
  radio->SetCellTitle(0, FieldText(member->TrueButtonName, sizeof member->TrueButtonName));
  radio->SetCellTitle(1, FieldText(member->FalseButtonName, sizeof member->FalseButtonName));
  // Any value other than 0 selects the first row. The row order must match the "1" and "0" that
  // mCollectJobOptions derives from it.
  radio->SelectCellAtRow(member->Value != 0 ? 0 : 1);
  return w->ContentView()->Add(std::move(radio));
}

PopUpButton *NameServerDlg2M::mMakeSelectionControl(int kind, double *posY, const _Control *control,
                                                    _UIControlINFO *node) {
  Window *w = GetWindow();
  if (!w) return nullptr;
  auto popup = TSCreatePopUpButton(Place(mUIResInfo.popUp.value, posY));
  if (!popup) return nullptr;
  // The two kinds keep their lists in different members of the control, so kind has to decide
  // before either is read.
  const _SelectionList &list = kind == kLAPIControlStaticSelection
                                   ? control->StaticSelectionControl.SelectionList
                                   : control->StaticMultipleSelectionControl.SelectionList;
  const int n = std::min<int>(list.ArraySize, kMaxSelections);
  // The first item is the fallback when no ID equals the stored value; an empty list selects
  // nothing.
  int selected = n > 0 ? 0 : -1;
  for (int i = 0; i < n; ++i) {
    const _Selection &s = list.Selection[i];
    popup->AddItem(FieldText(s.Name, sizeof s.Name));
    // Added in step with the items, so a selected index can be used directly as an index into
    // selectionIds.
    node->selectionIds.push_back(FieldText(s.Id, sizeof s.Id));
    // The whole field is compared, not just the text, so the bytes after the NUL must match too.
    if (kind == kLAPIControlStaticSelection &&
        std::memcmp(s.Id, control->StaticSelectionControl.Value, sizeof s.Id) == 0)
      selected = i;
  }
  // A multiple selection opens with nothing chosen, and mCollectJobOptions writes no item for that
  // kind.
  popup->SelectItemAtIndex(kind == kLAPIControlStaticSelection ? selected : -1);
  popup->SetAction([](Control *) {});
  return w->ContentView()->Add(std::move(popup));
}

SInt32 NameServerDlg2M::mDateTimeCreateValue(_UIControlINFO *node, double *posY, const _DateAndTimeControl *member) {
  Window *w = GetWindow();
  if (!node || !posY || !member || !w) return -1;
  node->type = member->DisplayType;
  // The count is the sum of the parts: 8 slots for the date, 5 for the time and 2 for the zone.
  // Type 1 has date and time (13), type 2 the date, type 3 the time, and type 4 all three (15).
  switch (member->DisplayType) {
    case 1: node->count = 13; break;
    case 2: node->count = 8; break;
    case 3: node->count = 5; break;
    case 4: node->count = 15; break;
    default: node->count = 0; break;
  }
  // An unknown display type keeps its label but gets no slots; mDateTimeSetDefault then returns
  // -50 without touching anything.
  if (node->count == 0) return mDateTimeSetDefault(node, member);
  node->controls = new (std::nothrow) View *[static_cast<size_t>(node->count)]();
  if (!node->controls) {
    node->count = 0;
    return -108;
  }
  const UIResDateTime &d = mUIResInfo.dateTime;
  // Each helper below fills the next slot and moves posY, so the order of the calls fixes both the
  // slot numbers and the layout. The readers use fixed slots, so a view added or left out here
  // must be matched in the count, in mDateTimeSetDefault and in mCollectJobOptions.
  int slot = 0;
  auto addText = [&](const NSRect &t, const Font &font, const char *text) {
    auto label = TSCreateStaticText(Place(t, posY));
    label->SetFont(font);
    label->SetStringValue(text);
    node->controls[slot++] = w->ContentView()->Add(std::move(label));
  };
  auto addEdit = [&](const UIResGroup &g) {
    auto field = TSCreateEditText(NO, Place(g.value, posY));
    field->SetFont(g.valueFont);
    field->SetAction([](Control *) {});
    node->controls[slot++] = w->ContentView()->Add(std::move(field));
  };
  // Type 3 leaves out the date and type 2 the time; the other two have both.
  const bool date = member->DisplayType != 3, time = member->DisplayType != 2;
  if (date) {
    addText(d.year.title, d.year.titleFont, "Year");
    addEdit(d.year);
    addText(d.yearSlash, d.yearSlashFont, "/");
    addText(d.month.title, d.month.titleFont, "Month");
    addEdit(d.month);
    addText(d.monthSlash, d.monthSlashFont, "/");
    addText(d.day.title, d.day.titleFont, "Day");
    addEdit(d.day);
  }
  if (time) {
    addText(d.hour.title, d.hour.titleFont, "Hour");
    addEdit(d.hour);
    addText(d.hourSlash, d.hourSlashFont, ":");
    addText(d.minute.title, d.minute.titleFont, "Minute");
    addEdit(d.minute);
  }
  if (member->DisplayType == 4) {
    addText(d.timezone.title, d.timezone.titleFont, "Timezone");
    auto zone = TSCreatePopUpButton(Place(d.timezone.value, posY));
    // Hundredths of an hour again, so 50 is thirty minutes. The item at index i stands for 1200 -
    // 50 * i, which TimeZoneOf relies on.
    for (int v = 1200; v >= -1200; v -= 50) {
      char text[16];
      // The values around zero are spelled out because -50 / 100 is 0, and the general format
      // would print it with a plus sign. Others go through that format: 550 gives " +5:30" and
      // -1200 gives "-12:00".
      if (v == 0) std::snprintf(text, sizeof text, "  0:00");
      else if (v == 50) std::snprintf(text, sizeof text, " +0:30");
      else if (v == -50) std::snprintf(text, sizeof text, " -0:30");
      else std::snprintf(text, sizeof text, "%+3d:%02d", v / 100, v % 100 ? 30 : 0);
      zone->AddItem(text);
    }
    // Must stay last: it is the starting choice for a zone and stands for "none".
    zone->AddItem("  --");
    zone->SetAction([](Control *) {});
    node->controls[slot++] = w->ContentView()->Add(std::move(zone));
  }
  mDateTimeSetDefault(node, member);
  return 0;
}

SInt32 NameServerDlg2M::mDateTimeSetDefault(_UIControlINFO *node, const _DateAndTimeControl *member) {
  if (!node || !member || node->type < 1 || node->type > 4 || node->count == 0) return -50;
  // Passes over a slot whose view is null or not a Control.
  auto set = [&](int slot, const std::string &text) {
    if (auto *c = dynamic_cast<Control *>(node->controls[slot])) c->SetStringValue(text);
  };
  const _Value &v = member->Value;
  // Just default type 2 fills in the record's value. With any other the fields stay empty and the
  // zone stays at "  --".
  const bool byDefault = member->DefaultType == 2;
  if (node->type != 3) {
    // Cleared first, so a part that fails its range check below stays empty instead of showing a
    // wrong number.
    for (int slot : {1, 4, 7}) set(slot, "");
    if (byDefault) {
      if (v.Year >= 0 && v.Year <= 9999) set(1, std::to_string(v.Year));
      int month = NumberOf(v.Month, sizeof v.Month), day = NumberOf(v.Day, sizeof v.Day);
      if (month >= 1 && month <= 12) set(4, std::to_string(month));
      if (day >= 1 && day <= 31) set(7, std::to_string(day));
    }
    // A date-only entry has slots 0 to 7, so the time slots used below would lie outside its
    // array.
    if (node->type == 2) return 0;
  }
  const int start = node->type == 3 ? 0 : 8;
  set(start + 1, "");
  set(start + 4, "");
  // Null for the types without a zone, which the later tests use to skip it.
  auto *zone = node->type == 4 ? dynamic_cast<PopUpButton *>(node->controls[start + 6]) : nullptr;
  if (zone) zone->SelectItemAtIndex(zone->NumberOfItems() - 1);
  if (!byDefault) return 0;
  set(start + 1, std::to_string(NumberOf(v.Hour, sizeof v.Hour)));
  int minute = NumberOf(v.Minute, sizeof v.Minute);
  if (minute >= 0 && minute <= 59) set(start + 4, std::to_string(minute));
  int h = NumberOf(v.TimeZone.Hour, sizeof v.TimeZone.Hour), m = NumberOf(v.TimeZone.Minute, sizeof v.TimeZone.Minute);
  // The inverse of TimeZoneOf. 5 and 30 give (12 - 5) * 2 - 1 = 13, the " +5:30" item; -5 and -30
  // give 17 * 2 + 1 = 35. Other minutes, or an hour beyond 12 either way, leave the choice at "
  // --".
  if (zone && h >= -12 && h <= 12 && (m == 0 || m == 30 || m == -30))
    zone->SelectItemAtIndex((12 - h) * 2 - (m == 30 ? 1 : 0) + (m == -30 ? 1 : 0));
  return 0;
}

void NameServerDlg2M::mRemoveControl() {
  _UIControlINFO *node = mControls;
  while (node) {
    // Read before the node is deleted at the end of the pass.
    _UIControlINFO *next = node->next;
    if (node->label) {
      node->label->SetHidden(true);
      // The content view owns the label, so the pointer must not be used after this call.
      node->label->RemoveFromSuperview();
    }
    for (int i = 0; i < node->count; ++i)
      if (View *v = node->controls[i]) {
        v->SetHidden(true);
        v->RemoveFromSuperview();
      }
    // Frees just the array of pointers; the views were given up by their superview above. A null
    // array is fine here.
    delete[] node->controls;
    delete node;
    node = next;
  }
  // Resetting the head makes a second call do nothing, which matters because showing, closing,
  // CMTerminate and the destructor all call this. The counter restarts too, so the tags of the
  // next showing begin at the base again.
  mControls = nullptr;
  mNumOfControls = 0;
}
