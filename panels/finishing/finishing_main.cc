// The Finishing panel's main panes. One engine serves the three panes; each
// pane is its tables (controls, keys, summary keys, labels and check boxes
// that open dialogs) and the few places where it behaves differently.
#include "finishing_main.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "controls/option_readers.h"
#include "controls/ppd_ui_option.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "detail_settings.h"
#include "device/device_window.h"
#include "dialogs/alerts.h"
#include "dialogs/core_dialog.h"
#include "finishing_plugin.h"
#include "finishing_utils.h"
#include "ruleeval/ppd_constraints.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// FindControl pairs this signature with a row's id, so a nib control must carry both to be found.
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');
constexpr OSType kStxt = TESSARO_FOURCC('s', 't', 'x', 't');
constexpr OSType kPopb = TESSARO_FOURCC('p', 'o', 'p', 'b');
constexpr OSType kCbox = TESSARO_FOURCC('c', 'b', 'o', 'x');
constexpr OSType kIcon = TESSARO_FOURCC('i', 'c', 'o', 'n');
constexpr OSType kPush = TESSARO_FOURCC('p', 'u', 's', 'h');
constexpr OSType kRgrp = TESSARO_FOURCC('r', 'g', 'r', 'p');
// Any negative offset makes RecordOf return null, and that is how the loops pass over such rows.
constexpr SInt32 kNoRecord = -1;
// The tab control carries its data as properties under this creator code. OnEmbed sets them, and
// TabAction reads the session back.
constexpr OSType kTabProperty = TESSARO_FOURCC('T', 's', 'B', 't');
constexpr OSType kTabDataTag = TESSARO_FOURCC('D', 'a', 't', 'a');
constexpr OSType kTabSessionTag = TESSARO_FOURCC('S', 'e', 's', 's');
constexpr SInt32 kSlots = kPDECoreContextMax;

// Byte offset of record n from the start of the pane data: Rec(2) is the start of the records
// array plus two record sizes. RecordOf adds it to the data pointer.
constexpr SInt32 Rec(SInt32 n) {
  return static_cast<SInt32>(offsetof(FinishingMainData, records) + sizeof(PDEControlData) * n);
}

// The last member, the option, stays null in the constant tables; OnUpdate fills it in its own
// copy of the rows.
#define ROW(id, rec, kind, key) {id, rec, kind, key, -1, nullptr}
// A label has a record, so it can be initialised and hidden, but no key, so the passes that load,
// save or summarise by key skip it.
#define LABEL(id, rec) ROW(id, Rec(rec), kStxt, nullptr)
#define ICON(id) ROW(id, kNoRecord, kIcon, nullptr)

// Rows 1005 to 1210 of pane 1M, which pane 2M has unchanged.
#define TWO_TAB_ROWS                                                        \
  LABEL(1005, 0), ROW(1006, Rec(1), kPopb, CFSTR("TSDuplex")), LABEL(1007, 2), \
      ROW(1008, Rec(3), kPopb, CFSTR("Binding")), LABEL(1002, 4),              \
      ROW(1003, Rec(5), kPopb, CFSTR("Combination")),                          \
      ROW(1004, Rec(6), kCbox, CFSTR("TSBorderLine")),                         \
      ROW(1010, Rec(7), kCbox, CFSTR("Rotate180")),                            \
      ROW(1011, Rec(8), kCbox, CFSTR("ImageShift")),                           \
      ROW(1012, Rec(9), kCbox, CFSTR("Chapter")),                              \
      ROW(1202, Rec(10), kCbox, CFSTR("StapleSet")),                           \
      ROW(1203, Rec(11), kPopb, CFSTR("StapleOption")),                        \
      ROW(1204, Rec(12), kCbox, CFSTR("PunchSet")),                            \
      ROW(1205, Rec(13), kPopb, CFSTR("PunchOption")), LABEL(1206, 14),        \
      ROW(1207, Rec(15), kPopb, CFSTR("Fold")), ROW(1210, Rec(16), kCbox, CFSTR("CenterErase"))

// ---- Pane 1M ------------------------------------------------------------------------------
const ControlTableRow kControlTable1M[] = {
    TWO_TAB_ROWS,
    LABEL(1212, 17),
    ROW(1213, Rec(18), kPopb, CFSTR("EdgeMatching")),
    ROW(1209, Rec(19), kCbox, CFSTR("AdhesiveBinding")),
    ROW(1208, Rec(20), kCbox, CFSTR("Trim")),
    ROW(1211, Rec(21), kCbox, CFSTR("DivideOutput")),
    ICON(1405), ICON(1406), ICON(1407), ICON(1408), ICON(1402), ICON(1403), ICON(1404), ICON(1410),
    ICON(1411), ICON(1412), ICON(1502), ICON(1503), ICON(1504), ICON(1505), ICON(1506), ICON(1507),
    ICON(1510), ICON(1512), ICON(1513), ICON(1509), ICON(1508), ICON(1511),
    ROW(1101, Rec(22), kPush, CFSTR("DetailSettings")),
    ROW(1301, Rec(23), kPush, CFSTR("DetailSettings")),
};
// 17 shared rows, 5 of its own, 22 icons and 2 buttons make 46. The records run from 0 to 23
// without a gap, so FinishingMainData needs room for at least 24.
static_assert(sizeof(kControlTable1M) / sizeof(kControlTable1M[0]) == 46, "pane 1M has 46 rows");

// ---- Pane 1P ------------------------------------------------------------------------------
const ControlTableRow kControlTable1P[] = {
    LABEL(2004, 0),
    ROW(2005, Rec(1), kPopb, CFSTR("TSDuplex")),
    LABEL(2006, 2),
    ROW(2007, Rec(3), kPopb, CFSTR("Binding")),
    LABEL(2012, 4),
    ROW(2002, Rec(5), kPopb, CFSTR("Combination")),
    ROW(2003, Rec(6), kCbox, CFSTR("TSBorderLine")),
    ROW(2010, Rec(7), kCbox, CFSTR("Rotate180")),
    ROW(2009, Rec(8), kCbox, CFSTR("ImageShift")),
    ROW(2011, Rec(9), kCbox, CFSTR("Chapter")),
    ICON(1405), ICON(1406), ICON(1407), ICON(1408), ICON(1402), ICON(1403), ICON(1404), ICON(1410),
    ICON(1411), ICON(1412),
    ROW(2101, Rec(10), kPush, CFSTR("DetailSettings")),
};
// 10 labels and controls, 10 icons and 1 button make 21, using records 0 to 10.
static_assert(sizeof(kControlTable1P) / sizeof(kControlTable1P[0]) == 21, "pane 1P has 21 rows");

// ---- Pane 2M ------------------------------------------------------------------------------
const ControlTableRow kControlTable2M[] = {
    TWO_TAB_ROWS,
    LABEL(1211, 17),
    ROW(1212, Rec(18), kPopb, CFSTR("FDPage")),
    LABEL(1213, 19),
    ROW(1214, Rec(20), kPopb, CFSTR("EdgeMatching")),
    ICON(1405), ICON(1406), ICON(1407), ICON(1408), ICON(1402), ICON(1403), ICON(1404), ICON(1410),
    ICON(1411), ICON(1412), ICON(1502), ICON(1503), ICON(1504), ICON(1505), ICON(1506), ICON(1507),
    ICON(1510), ICON(1511), ICON(1512), ICON(1513), ICON(1514),
    ROW(1101, Rec(21), kPush, CFSTR("DetailSettings")),
    ROW(1301, Rec(22), kPush, CFSTR("DetailSettings")),
};
// 17 shared rows, 4 of its own, 21 icons and 2 buttons make 44, using records 0 to 22. Ids are not
// shared in meaning with pane 1M: 1211 is a label here but the DivideOutput check box there, and
// 1213 is a label here but a popup there.
static_assert(sizeof(kControlTable2M) / sizeof(kControlTable2M[0]) == 44, "pane 2M has 44 rows");

#undef TWO_TAB_ROWS
#undef ICON
#undef LABEL
#undef ROW

// ---- Key tables ------------------------------------------------------------------------------
const _ST_RELATED_ID stRelatedPrintTypeChoiceList = {1, {1005}};
// A count, then that many control ids that go along with the key's own control: label 1007 with
// the Binding popup 1008.
const _ST_RELATED_ID stRelatedBindPosChoiceList = {1, {1007}};
const _ST_RELATED_ID stRelatedCombinationChoiceList = {1, {1002}};
const _ST_RELATED_ID stRelatedCenterSFChoiceList = {1, {1206}};
const _ST_RELATED_ID stRelatedFoldPageChoiceList = {1, {1211}};
const _ST_RELATED_ID stRelatedEdgeMatchingChoiceList = {1, {1213}};
// Pane 1P numbers its controls from 2000, so it needs its own lists for the same three keys.
const _ST_RELATED_ID stRelatedPrintTypeChoiceList1P = {1, {2004}};
const _ST_RELATED_ID stRelatedBindPosChoiceList1P = {1, {2006}};
const _ST_RELATED_ID stRelatedCombinationChoiceList1P = {1, {2012}};
// The shift keys occur in three id blocks, 5000, 15000 and 25000, and each block has its own pair
// of lists.
const _ST_RELATED_ID stRelatedFrontUDList = {1, {5101}};
const _ST_RELATED_ID stRelatedBackUDList = {1, {5151}};
const _ST_RELATED_ID stRelatedFrontUDList2M = {1, {15101}};
const _ST_RELATED_ID stRelatedBackUDList2M = {1, {15151}};
const _ST_RELATED_ID stRelatedFrontUDList3M = {1, {25101}};
const _ST_RELATED_ID stRelatedBackUDList3M = {1, {25151}};

// The first 13 rows of the two-tab panes' key tables.
#define TWO_TAB_KEY_ROWS                                                                               \
  {"TSDuplex", 1006, &stRelatedPrintTypeChoiceList}, {"Binding", 1008, &stRelatedBindPosChoiceList},   \
      {"Combination", 1003, &stRelatedCombinationChoiceList}, {"TSBorderLine", 1004, nullptr},         \
      {"Rotate180", 1010, nullptr}, {"ImageShift", 1011, nullptr}, {"Chapter", 1012, nullptr},         \
      {"StapleSet", 1202, nullptr}, {"StapleOption", 1203, nullptr}, {"PunchSet", 1204, nullptr},      \
      {"PunchOption", 1205, nullptr}, {"Fold", 1207, &stRelatedCenterSFChoiceList},                    \
      {"CenterErase", 1210, nullptr}

// The rows of the sub-dialogs, shared by the three panes' key tables.
#define DIALOG_KEY_ROWS                                                                              \
  {"ShiftSettings", 5002, nullptr}, {"FrontUDShift", 5102, &stRelatedFrontUDList},                  \
      {"FrontUDValue", 5103, nullptr}, {"FrontLRShift", 5107, nullptr}, {"FrontLRValue", 5108, nullptr}, \
      {"FrontPage", 5113, nullptr}, {"FrontCreap", 5118, nullptr}, {"BackAutoSetup", 5010, nullptr},      \
      {"BackUDShift", 5152, &stRelatedBackUDList}, {"BackUDValue", 5153, nullptr},                       \
      {"BackLRShift", 5157, nullptr}, {"BackLRValue", 5158, nullptr}, {"BackPage", 5163, nullptr},       \
      {"BackCreap", 5168, nullptr}, {"ImageShiftSaveSettings", 5302, nullptr},                           \
      {"ImageShiftSaveSettingsDontShow", 5303, nullptr}, {"ShiftSettings", 15002, nullptr},              \
      {"FrontUDShift", 15102, &stRelatedFrontUDList2M}, {"FrontUDValue", 15103, nullptr},                \
      {"FrontLRShift", 15107, nullptr}, {"FrontLRValue", 15108, nullptr}, {"BackAutoSetup", 15010, nullptr}, \
      {"BackUDShift", 15152, &stRelatedBackUDList2M}, {"BackUDValue", 15153, nullptr},                   \
      {"BackLRShift", 15157, nullptr}, {"BackLRValue", 15158, nullptr},                                  \
      {"ImageShiftSaveSettings", 15302, nullptr}, {"ImageShiftSaveSettingsDontShow", 15303, nullptr},    \
      {"FrontUDShift", 25102, &stRelatedFrontUDList3M}, {"FrontUDValue", 25103, nullptr},                \
      {"FrontLRShift", 25107, nullptr}, {"FrontLRValue", 25108, nullptr}, {"BackAutoSetup", 25010, nullptr}, \
      {"BackUDShift", 25152, &stRelatedBackUDList3M}, {"BackUDValue", 25153, nullptr},                   \
      {"BackLRShift", 25157, nullptr}, {"BackLRValue", 25158, nullptr},                                  \
      {"ImageShiftSaveSettings", 25302, nullptr}, {"ImageShiftSaveSettingsDontShow", 25303, nullptr},    \
      {"PageNumber", 6002, nullptr}, {"ChapterSaveSettings", 6702, nullptr},                             \
      {"ChapterSaveSettingsDontShow", 6703, nullptr}

// These counts leave out the empty end row, which is why the arrays are declared one longer. Pane
// 1P has 7 + 42 + 1 = 50 rows and pane 2M 13 + 2 + 42 + 3 + 1 = 61. Adding a key means raising the
// count as well.
enum { iCountSetupPPDKeyTableFinishingMain1P = 50, iCountSetupPPDKeyTableFinishingMain2M = 61 };

// A key may appear more than once with different controls: "FrontUDShift" stands for 5102, 15102
// and 25102. A search by key therefore must not assume a single hit.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableFinishingMain1P[iCountSetupPPDKeyTableFinishingMain1P + 1] = {
    {"TSDuplex", 2005, &stRelatedPrintTypeChoiceList1P},
    {"Binding", 2007, &stRelatedBindPosChoiceList1P},
    {"Combination", 2002, &stRelatedCombinationChoiceList1P},
    {"TSBorderLine", 2003, nullptr},
    {"Rotate180", 2010, nullptr},
    {"ImageShift", 2009, nullptr},
    {"Chapter", 2011, nullptr},
    DIALOG_KEY_ROWS,
    {"PrintPosition", 8003, nullptr},
    {"", 0, nullptr},
};

// Pane 2M adds FDPage and EdgeMatching to the shared rows, under its own ids 1212 and 1214.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableFinishingMain2M[iCountSetupPPDKeyTableFinishingMain2M + 1] = {
    TWO_TAB_KEY_ROWS,
    {"FDPage", 1212, &stRelatedFoldPageChoiceList},
    {"EdgeMatching", 1214, &stRelatedEdgeMatchingChoiceList},
    DIALOG_KEY_ROWS,
    {"PageSection", 7002, nullptr},
    {"DivideOutputSaveSettings", 7702, nullptr},
    {"DivideOutputSaveSettingsDontShow", 7703, nullptr},
    {"PrintPosition", 8003, nullptr},
    {"", 0, nullptr},
};

}  // namespace

// A constant at file level is private to its file by default; the extern "C" on the definition
// itself gives this table external linkage, while the other two stay local. Before the end row it
// holds 13 + 3 + 42 + 4 = 62 rows.
extern "C" const _KEYTABLE_UICST_PPD SetupPPDKeyTableFinishingMain1M[iCountSetupPPDKeyTableFinishingMain1M + 1] = {
    TWO_TAB_KEY_ROWS,
    {"AdhesiveBinding", 1209, nullptr},
    {"Trim", 1208, nullptr},
    {"DivideOutput", 1211, nullptr},
    DIALOG_KEY_ROWS,
    {"PageSection", 7002, nullptr},
    {"DivideOutputSaveSettings", 7702, nullptr},
    {"DivideOutputSaveSettingsDontShow", 7703, nullptr},
    {"PrintPosition", 8003, nullptr},
    {"", 0, nullptr},
};
#undef DIALOG_KEY_ROWS
#undef TWO_TAB_KEY_ROWS

// Holds all that tells one pane from another. CreateData stores a pointer to it in the pane data,
// and the shared functions then read tables, counts and special cases through d->desc. The
// descriptor is constant, but the per-context arrays it points to are written at run time. The
// initialisers below are positional, so a new member has to be added to all three in the same
// place.
struct FinishingPaneSpec {
  const char *typeKey;
  CFStringRef nibWindow;
  CFStringRef titleKey;
  const ControlTableRow *controls;
  SInt32 controlCount;
  const _KEYTABLE_UICST_PPD *keys;
  // Without the empty end row.
  SInt32 keyCount;
  const SInt32 (*summary)[2];  // {control id, index into the summary keys}
  const CFStringRef *summaryKeys;
  // Counts the pairs in summary, not the titles: pane 1P has 7 pairs into a list of 15 titles.
  SInt32 summaryCount;
  const SInt32 (*labels)[2];  // {label, control}
  SInt32 labelCount;
  // Switches on the tab set-up in OnEmbed and the tab redraw in OnUpdate.
  Boolean tabs;
  // Check boxes that open the ImageShift, Chapter and DivideOutput dialogs (0 none).
  SInt32 imageShiftBox, chapterBox, divideOutputBox;
  // The controls whose change writes the ticket.
  const SInt32 *writers;
  // OnChangedItem ignores a control that is not listed, apart from the DetailSettings buttons,
  // which it handles earlier.
  SInt32 writerCount;
  // Pane 1P hands a rule status to the core also while editing.
  Boolean refusesWhileEditing;
  const CSTRule *rules;
  // Per-context tables, indexed by the context's slot.
  Boolean *opened;
  // Built by the first OnUpdate of a context and freed by DeleteData.
  PPDUIConstraint **constraints;
  SInt32 *constraintCount;
  // A writable copy of the control rows. A null entry also tells OnUpdate that this context's
  // tables have not been built yet.
  ControlTableRow **multi;
  // The window that was in front when the print dialog was hidden, kept only until the dialog is
  // shown again.
  WindowRef *alertDialog;
};

namespace {

// The compiled rules of the panes: every rule comes from the model's lists.
const CSTRule kEndRule[] = {{MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {}, {}, 0, nullptr}};
// The rule list is passed without a count, so even a pane without compiled rules needs the end
// row. A pane gets rules of its own by pointing its name at another list.
const CSTRule *const cstDefinitionFinishingMain1M = kEndRule;
const CSTRule *const cstDefinitionFinishingMain1P = kEndRule;
const CSTRule *const cstDefinitionFinishingMain2M = kEndRule;

// These arrays live outside the pane data and are indexed by Slot, so sessions in different slots
// do not mix. They start as false, null and zero, the state DeleteData also restores, except for
// the alert windows.
Boolean bOpenedFinishingMain1MLocal[kSlots], bOpenedFinishingMain1PLocal[kSlots], bOpenedFinishingMain2MLocal[kSlots];
PPDUIConstraint *ppdConstTLocalFinishingMain1M[kSlots], *ppdConstTLocalFinishingMain1P[kSlots],
    *ppdConstTLocalFinishingMain2M[kSlots];
SInt32 iCstCountFinishingMain1M[kSlots], iCstCountFinishingMain1P[kSlots], iCstCountFinishingMain2M[kSlots];
ControlTableRow *kControlTableMulti1M[kSlots], *kControlTableMulti1P[kSlots], *kControlTableMulti2M[kSlots];
WindowRef pAlertDlg1M[kSlots], pAlertDlg1P[kSlots], pAlertDlg2M[kSlots];

// The position in this list is the second number in the pair tables of panes 1M and 1P. A title
// inserted in the middle shifts the ones after it, so new titles belong at the end.
const CFStringRef kSummaryKeys1M[] = {
    CFSTR("LayoutMP_PrintType"),   CFSTR("LayoutMP_BindingPosition"),   CFSTR("LayoutMP_Combination"),
    CFSTR("LayoutMP_Border"),      CFSTR("LayoutMP_Rotate180"),         CFSTR("LayoutMP_ImageShift"),
    CFSTR("LayoutMP_Chapter"),     CFSTR("FinishingM_StapleOption"),    CFSTR("FinishingM_HolePunchOption"),
    CFSTR("FinishingM_CenterSF"),  CFSTR("FinishingM_CenterErace"),     CFSTR("FinishingM_EdgeMatching"),
    CFSTR("FinishingM_AdhesiveBinding"), CFSTR("FinishingM_Trim"),      CFSTR("FinishingM_DivideOutput"),
};
// {1203, 7} gives the staple popup the title "FinishingM_StapleOption". The check boxes 1202 and
// 1204 are left out, so they add no line of their own.
const SInt32 kSummaryKeyTable1M[][2] = {{1006, 0},  {1008, 1},  {1003, 2},  {1004, 3},  {1010, 4},
                                        {1011, 5},  {1012, 6},  {1203, 7},  {1205, 8},  {1207, 9},
                                        {1210, 10}, {1213, 11}, {1209, 12}, {1208, 13}, {1211, 14}};
// Uses the first seven titles of kSummaryKeys1M, so pane 1P has no title list of its own.
const SInt32 kSummaryKeyTable1P[][2] = {{2005, 0}, {2007, 1}, {2002, 2}, {2003, 3},
                                        {2010, 4}, {2009, 5}, {2011, 6}};
const CFStringRef kSummaryKeys2M[] = {
    CFSTR("Layout2M_PrintType"),      CFSTR("Layout2M_BindingPosition"),   CFSTR("Layout2M_Combination"),
    CFSTR("Layout2M_Border"),         CFSTR("Layout2M_Rotate180"),         CFSTR("Layout2M_ImageShift"),
    CFSTR("Layout2M_Chapter"),        CFSTR("Finishing2M_StapleOption"),   CFSTR("Finishing2M_HolePunchOption"),
    CFSTR("Finishing2M_CenterSF"),    CFSTR("Finishing2M_CenterErace"),    CFSTR("Finishing2M_FoldPage"),
    CFSTR("Finishing2M_EdgeMatching"),
};
// The same position can mean something else than in pane 1M: 11 is the fold page title here and
// the edge matching title there.
const SInt32 kSummaryKeyTable2M[][2] = {{1006, 0}, {1008, 1}, {1003, 2}, {1004, 3},  {1010, 4},
                                        {1011, 5}, {1012, 6}, {1203, 7}, {1205, 8},  {1207, 9},
                                        {1210, 10}, {1212, 11}, {1214, 12}};

// OnEmbed gives the label the visibility of its control. Pane 1P has no such list.
const SInt32 kLabels1M[][2] = {{1005, 1006}, {1007, 1008}, {1002, 1003}, {1206, 1207}, {1212, 1213}};
const SInt32 kLabels2M[][2] = {{1005, 1006}, {1007, 1008}, {1002, 1003},
                               {1206, 1207}, {1211, 1212}, {1213, 1214}};

// Covers the check boxes and popups of the pane. The last three open a dialog before they write. A
// new control has to be added here, or its changes never reach the ticket.
const SInt32 kWriters1M[] = {1003, 1004, 1006, 1008, 1010, 1202, 1203, 1204, 1205,
                             1207, 1208, 1209, 1210, 1213, 1011, 1012, 1211};
const SInt32 kWriters1P[] = {2002, 2003, 2005, 2007, 2010, 2009, 2011};
const SInt32 kWriters2M[] = {1003, 1004, 1006, 1008, 1010, 1202, 1203, 1204,
                             1205, 1207, 1210, 1212, 1214, 1011, 1012};

// Accepts real arrays only. A pointer would not compile, so a count in the descriptors cannot
// drift away from its table.
template <typename T, size_t N>
constexpr SInt32 Count(const T (&)[N]) {
  return static_cast<SInt32>(N);
}

}  // namespace

// The run "true, 1011, 1012, 1211" sets the tabs and the three dialog check boxes; the "false"
// after the writers makes the pane hold back a rule status while editing.
static const FinishingPaneSpec kPane1M = {
    "1M", CFSTR("Finishing1M"), CFSTR("Finishing_Title"), kControlTable1M, Count(kControlTable1M),
    SetupPPDKeyTableFinishingMain1M, iCountSetupPPDKeyTableFinishingMain1M, kSummaryKeyTable1M, kSummaryKeys1M,
    Count(kSummaryKeyTable1M), kLabels1M, Count(kLabels1M), true, 1011, 1012, 1211, kWriters1M, Count(kWriters1M),
    false, cstDefinitionFinishingMain1M, bOpenedFinishingMain1MLocal, ppdConstTLocalFinishingMain1M,
    iCstCountFinishingMain1M, kControlTableMulti1M, pAlertDlg1M};
// No labels, no tabs and no DivideOutput box, and refusesWhileEditing is set. The titles are
// shared with pane 1M.
static const FinishingPaneSpec kPane1P = {
    "1P", CFSTR("Finishing1P"), CFSTR("FinishingP_Title"), kControlTable1P, Count(kControlTable1P),
    SetupPPDKeyTableFinishingMain1P, iCountSetupPPDKeyTableFinishingMain1P, kSummaryKeyTable1P, kSummaryKeys1M,
    Count(kSummaryKeyTable1P), nullptr, 0, false, 2009, 2011, 0, kWriters1P, Count(kWriters1P), true,
    cstDefinitionFinishingMain1P, bOpenedFinishingMain1PLocal, ppdConstTLocalFinishingMain1P,
    iCstCountFinishingMain1P, kControlTableMulti1P, pAlertDlg1P};
// Has tabs like pane 1M, but the DivideOutput box is 0, because id 1211 is a label in this pane.
static const FinishingPaneSpec kPane2M = {
    "2M", CFSTR("Finishing2M"), CFSTR("Finishing2M_Title"), kControlTable2M, Count(kControlTable2M),
    SetupPPDKeyTableFinishingMain2M, iCountSetupPPDKeyTableFinishingMain2M, kSummaryKeyTable2M, kSummaryKeys2M,
    Count(kSummaryKeyTable2M), kLabels2M, Count(kLabels2M), true, 1011, 1012, 0, kWriters2M, Count(kWriters2M),
    false, cstDefinitionFinishingMain2M, bOpenedFinishingMain2MLocal, ppdConstTLocalFinishingMain2M,
    iCstCountFinishingMain2M, kControlTableMulti2M, pAlertDlg2M};

namespace {

FinishingMainData *D(void *data) { return static_cast<FinishingMainData *>(data); }

// The offset counts bytes, hence the cast to char before adding. The result points into the pane
// data and dies with it.
PDEControlData *RecordOf(FinishingMainData *d, const ControlTableRow &row) {
  if (row.recordOffset < 0) return nullptr;
  return reinterpret_cast<PDEControlData *>(reinterpret_cast<char *>(d) + row.recordOffset);
}

// Turns anything out of range into -1, so callers have only one failure to test for before
// indexing the per-context arrays.
SInt32 Slot(PMPrintSession session) {
  SInt32 slot = PDECoreGetContextIndexArgument(session);
  return slot >= 0 && slot < kSlots ? slot : -1;
}

// Null when the session has no context.
WindowRef DialogWindow(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context ? context->window : nullptr;
}

// A missing window or control gives null, and callers treat that as "not in this pane" and carry
// on.
ControlRef FindControl(WindowRef window, SInt32 id) {
  if (!window) return nullptr;
  ControlID cid = {kSignature, id};
  ControlRef control = nullptr;
  return GetControlByID(window, &cid, &control) == 0 ? control : nullptr;
}

// The reverse of RecordOf. The record must not be null: icon rows also yield null, so the first of
// them would match.
const ControlTableRow *RowOfRecord(FinishingMainData *d, const PDEControlData *record) {
  for (SInt32 i = 0; i < d->desc->controlCount; ++i)
    if (RecordOf(d, d->desc->controls[i]) == record) return &d->desc->controls[i];
  return nullptr;
}

bool Contains(const SInt32 *ids, SInt32 count, SInt32 id) {
  for (SInt32 i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// The caller owns the result. The key is also passed as the fallback text, so a missing
// translation shows the key itself, the same as when there is no bundle.
CFStringRef CopyLocalized(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  return bundle ? CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Localizable"))
                : CFStringCreateCopy(kCFAllocatorDefault, key);
}

// The user keeps the chapter settings unless the user list (else the
// customization default) says false.
bool KeepsChapterSettings(PMPrintSession session) {
  bool keep = true;
  // The value looked up next is borrowed from this dictionary, so the dictionary is released only
  // at the end.
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  CFTypeRef value = user ? CFDictionaryGetValue(user, CFSTR("ChapterSaveSettings")) : nullptr;
  // A value of another type does not fall through to the customization default; the answer then
  // stays true. Only a missing value does.
  if (value && CFGetTypeID(value) == CFBooleanGetTypeID()) {
    keep = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  } else if (!value) {
    // The default is found by descending from the product's section through "Chapter" and
    // "ChapterSaveSettings" to "Default". Each level is borrowed from the section, and a gap at
    // any level leaves the answer true.
    CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
    if (section && CFGetTypeID(section) == CFDictionaryGetTypeID()) {
      auto chapter = static_cast<CFDictionaryRef>(
          CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(section), CFSTR("Chapter"), kMyTypeCodeDictionary));
      auto entry = chapter ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
                                 chapter, CFSTR("ChapterSaveSettings"), kMyTypeCodeDictionary))
                           : nullptr;
      CFTypeRef def = entry ? CFDictionaryGetValue(entry, CFSTR("Default")) : nullptr;
      if (def && CFGetTypeID(def) == CFBooleanGetTypeID()) keep = CFBooleanGetValue(static_cast<CFBooleanRef>(def));
    }
    if (section) CFRelease(section);
  }
  if (user) CFRelease(user);
  return keep;
}

// Allocates the pane data and initialises each record with its PPD option and its customization
// entry. Returns -50 without an out pointer and -108 when memory runs out.
OSStatus CreateData(const FinishingPaneSpec *desc, void **out, PMPrintSession session) {
  if (!out) return -50;
  // Zeroed memory matters: OnClose tests the handler fields, which must be null if OnOpen never
  // set them.
  auto *d = static_cast<FinishingMainData *>(calloc(1, sizeof(FinishingMainData)));
  if (!d) return -108;
  *out = d;
  d->session = session;
  d->desc = desc;
  // Owned here, while main and the settings below are borrowed from it. It is released after the
  // last record has been initialised.
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  CFDictionaryRef main = nullptr;
  if (section && CFGetTypeID(section) == CFDictionaryGetTypeID())
    main = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(section), CFSTR("Main"), kMyTypeCodeDictionary));
  ppd_file_t *ppd = nullptr;
  // Paired with FreePPDReference after the loop; the pointer is used only between the two.
  GetPPDReference(session, &ppd);
  for (SInt32 i = 0; i < desc->controlCount; ++i) {
    const ControlTableRow &row = desc->controls[i];
    PDEControlData *record = RecordOf(d, row);
    if (!record) continue;
    // Stays null for rows without a key and for controls the customization does not mention.
    CFDictionaryRef settings = nullptr;
    if (main && row.key)
      settings = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(main, row.key, kMyTypeCodeDictionary));
    PDEControlDataInitialize(record, row.kind, row.key, ppd, settings, session);
  }
  FreePPDReference();
  if (section) CFRelease(section);
  // The table asked for with false is made here, the one with true in OnOpen. OnUpdate runs a list
  // pass only for a table that exists.
  PDECoreCreateCSTHelpTableArgument(session, false);
  return 0;
}

// Undoes CreateData and the first OnUpdate. The pane data goes last, because the records and the
// descriptor pointer lie inside it.
void DeleteData(void *data) {
  FinishingMainData *d = D(data);
  if (!d) return;
  const FinishingPaneSpec *desc = d->desc;
  PDECoreDeleteCSTHelpTableArgument(d->session);
  for (SInt32 i = 0; i < desc->controlCount; ++i)
    if (PDEControlData *record = RecordOf(d, desc->controls[i])) PDEControlDataFinalize(record);
  SInt32 slot = Slot(d->session);
  // The tables are found through the session, so its context must still be there when the pane is
  // deleted.
  if (slot >= 0) {
    // The contents are released while the list is still allocated; the list itself is freed
    // afterwards.
    if (desc->constraints[slot] && desc->constraintCount[slot] > 0)
      ReleaseUIConstrainstPPDListForEveryUserPaneArgument(d->session);
    free(desc->constraints[slot]);
    desc->constraints[slot] = nullptr;
    desc->constraintCount[slot] = 0;
    free(desc->multi[slot]);
    // Null again, so the next pane to use this slot builds its own rows instead of reading freed
    // ones.
    desc->multi[slot] = nullptr;
    desc->opened[slot] = false;
  }
  free(d);
}

// The part code is the number of the tab pressed. Other codes are ignored, including 0, which
// Carbon gives when the mouse is not over a part.
void TabAction(ControlRef tab, ControlPartCode part) {
  if (part != 1 && part != 2) return;
  // An action procedure receives only the control and the part, so the session has to come from
  // the property set in OnEmbed.
  PMPrintSession session = nullptr;
  GetControlProperty(tab, kTabProperty, kTabSessionTag, sizeof session, nullptr, &session);
  WindowRef window = GetControlOwner(tab);
  Draw1Control(tab);
  DisableControl(tab);
  EnableControl(tab);
  SetControl32BitValue(tab, part);
  // Panes 1M and 2M use the same ids for the tab control and its two pages, so this one action
  // serves both.
  ControlRef first = FindControl(window, kFinishing1MFirstTab);
  ControlRef second = FindControl(window, kFinishing1MSecondTab);
  if (first) SetControlVisibility(first, part == 1, true);
  if (second) SetControlVisibility(second, part == 2, true);
  PDECoreUpdateArgument(1, session);
}

// Declared ahead because OnEmbed installs it as the change handler.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32);

// Loads the pane's controls from the nib, ties them to their records, then sets up tabs and
// labels. The status of the nib loading is what the caller gets back.
OSStatus OnEmbed(void *data, ControlRef pane, ControlRef) {
  FinishingMainData *d = D(data);
  if (!d) return -50;
  const FinishingPaneSpec *desc = d->desc;
  d->pane = pane;
  OSStatus status = EmbedControlsFromNib(kFinishingPluginName, desc->nibWindow, pane);
  WindowRef window = pane ? GetControlOwner(pane) : nullptr;
  if (status == 0) {
    // Filled by the first loop and applied by the second. They cannot be merged: one record may
    // add controls that a record already passed would then miss.
    CFMutableDictionaryRef hide = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    for (SInt32 i = 0; i < desc->controlCount; ++i) {
      const ControlTableRow &row = desc->controls[i];
      PDEControlData *record = RecordOf(d, row);
      ControlRef control = FindControl(window, row.controlID);
      if (!record || !control) continue;
      // The handler keeps d as its user data, so the pane data has to outlive the controls.
      PDEControlDataInstallHandlers(record, control, OnChangedItem, d);
      // Popups and check boxes take their items from the PPD option that the record was given in
      // CreateData.
      if (row.kind == kPopb || row.kind == kCbox)
        PDECustomSetPPDItemsForControlArgument(row.key, row.kind, control, record->option, d->session);
      MyCreatePdeControlHideArray(record, desc->keys, desc->keyCount, hide);
    }
    for (SInt32 i = 0; i < desc->controlCount; ++i)
      if (PDEControlData *record = RecordOf(d, desc->controls[i])) MySetPdeControlHideArray(window, record, hide);
    CFRelease(hide);
    if (desc->tabs) {
      ControlRef tab = FindControl(window, kFinishing1MTabControl);
      ControlRef first = FindControl(window, kFinishing1MFirstTab);
      ControlRef second = FindControl(window, kFinishing1MSecondTab);
      if (tab) {
        // Tab 1 is selected to match the pages below, where the first is shown and the second
        // hidden.
        SetControl32BitValue(tab, 1);
        // A control's reference is 32 bits wide here; the session pointer
        // goes into a property instead.
        SetControlProperty(tab, kTabProperty, kTabSessionTag, sizeof d->session, &d->session);
        SetControlAction(tab, NewControlActionUPP(TabAction));
        ControlRef any = first ? first : pane;
        SetControlProperty(tab, kTabProperty, kTabDataTag, sizeof any, &any);
      }
      // The last argument is false, so visibility changes without drawing; TabAction passes true
      // because the pane is then on screen.
      if (first) SetControlVisibility(first, true, false);
      if (second) SetControlVisibility(second, false, false);
    }
  }
  // Each label follows its control.
  for (SInt32 i = 0; i < desc->labelCount; ++i) {
    // Finds the record of the label's control and copies its enabled state: if Fold is not
    // available, popup 1207 is disabled and its label 1206 is hidden. A label or control that is
    // missing is skipped.
    ControlRef label = FindControl(window, desc->labels[i][0]);
    const PDEControlData *owner = nullptr;
    for (SInt32 r = 0; r < desc->controlCount; ++r)
      if (desc->controls[r].controlID == desc->labels[i][1]) owner = RecordOf(d, desc->controls[r]);
    if (label && owner) SetControlVisibility(label, owner->enabled, false);
  }
  return status;
}

// Kind 1 with a dictionary first fills the records. Then, for any kind, an embedded pane pushes
// its records out to the controls and the ticket.
OSStatus LoadData(void *data, CFMutableDictionaryRef dict, SInt32 kind) {
  FinishingMainData *d = D(data);
  if (!d) return 0;
  const FinishingPaneSpec *desc = d->desc;
  if (kind == 1 && dict) {
    // Looked up once before the loop. When the user does not keep the chapter settings, the
    // Chapter record is left as it is rather than set to its default.
    bool keepChapter = KeepsChapterSettings(d->session);
    for (SInt32 i = 0; i < desc->controlCount; ++i) {
      const ControlTableRow &row = desc->controls[i];
      PDEControlData *record = RecordOf(d, row);
      if (!row.key || !record || !record->enabled) continue;
      if (!keepChapter && CFStringCompare(row.key, CFSTR("Chapter"), 0) == kCFCompareEqualTo) continue;
      CFTypeRef value = CFDictionaryGetValue(dict, row.key);
      // A missing, empty or non-string entry means the default, so a record does not keep a value
      // from an earlier load.
      if (!value || CFGetTypeID(value) != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(value)) == 0)
        PDEControlDataSetDefaultSetting(record);
      else
        PDEControlDataSetPPDValueString(record, static_cast<CFStringRef>(value));
    }
  }
  // Before the pane is embedded the records have no controls to update, so only the values are
  // kept.
  if (PDECoreIsEmbededArgument(d->session)) {
    for (SInt32 i = 0; i < desc->controlCount; ++i) {
      PDEControlData *record = RecordOf(d, desc->controls[i]);
      if (!record) continue;
      PDEControlDataUpdateControl(record);
      UpdateTicketWithPDEControl(d->session, record);
    }
  }
  return 0;
}

// Reads the controls into the records, and for kind 1 replaces the pane's entries in the
// dictionary. For other kinds the records are refreshed but the dictionary is untouched.
OSStatus SaveData(void *data, CFMutableDictionaryRef dict, SInt32 kind) {
  FinishingMainData *d = D(data);
  if (!d || !dict || Slot(d->session) < 0) return 0;
  const FinishingPaneSpec *desc = d->desc;
  // After OnClose the controls are no longer read, and the records keep the last values.
  if (desc->opened[Slot(d->session)])
    for (SInt32 i = 0; i < desc->controlCount; ++i)
      if (PDEControlData *record = RecordOf(d, desc->controls[i])) PDEControlDataUpdateSetting(record);
  if (kind != 1) return 0;
  // All keys are removed first. A control that is disabled or has no value writes nothing below,
  // so its old entry would otherwise survive.
  for (SInt32 i = 0; i < desc->controlCount; ++i)
    if (desc->controls[i].key) CFDictionaryRemoveValue(dict, desc->controls[i].key);
  for (SInt32 i = 0; i < desc->controlCount; ++i) {
    const ControlTableRow &row = desc->controls[i];
    PDEControlData *record = RecordOf(d, row);
    if (!row.key || !record || !record->enabled) continue;
    // Borrowed from the record, so the dictionary is given a copy that later changes to the record
    // cannot reach.
    CFStringRef value = PDEControlDataGetPPDValueString(record);
    if (!value) continue;
    CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, value);
    CFDictionarySetValue(dict, row.key, copy);
    CFRelease(copy);
  }
  SInt32 orientation = 0;
  // Only orientations 1 to 4 are stored, as text: 2 becomes "2". Otherwise an entry already in the
  // dictionary stays.
  if (GetDocumentOrientation(d->session, &orientation) == 0 && orientation >= 1 && orientation <= 4) {
    CFStringRef text = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(orientation));
    CFDictionarySetValue(dict, CFSTR("TSDocumentOrientation"), text);
    CFRelease(text);
  }
  return 0;
}

// Null when the session has no plug-in context or the group has no dialog. Callers use that as the
// test for whether the dialog exists.
CoreDialog *GroupDialog(PMPrintSession session, SInt32 group) {
  FinishingPluginContext *c = FinishingPluginGetContextArgument(session);
  return c ? FinishingPluginGetDialogData(c, group) : nullptr;
}

// A control that is missing reads as 0, which the caller takes as switched off.
SInt32 ControlValue(FinishingMainData *d, SInt32 id) {
  ControlRef control = FindControl(DialogWindow(d->session), id);
  return control ? GetControl32BitValue(control) : 0;
}

// Lists the dialogs in a fixed order: print position, image shift, chapter, divide output. With
// activeOnly, only those in use are listed. If just the Chapter box is ticked and the print
// position is off, the list is the chapter group followed by four zeros, and the count is 1.
// Returns false until OnOpen has run.
Boolean GetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly) {
  FinishingMainData *d = D(data);
  if (!d || Slot(d->session) < 0 || !d->desc->opened[Slot(d->session)]) return false;
  const FinishingPaneSpec *desc = d->desc;
  for (SInt32 i = 0; i < desc->controlCount; ++i)
    if (PDEControlData *record = RecordOf(d, desc->controls[i])) PDEControlDataUpdateSetting(record);
  SInt32 ids[5] = {0, 0, 0, 0, 0};
  UInt32 n = 0;
  if (GroupDialog(d->session, kFinishingGroupPrintPosition) && (!activeOnly || !IsPrintPositionOff(d->session)))
    ids[n++] = kFinishingGroupPrintPosition;
  // A box id of 0 means the pane has no such check box, so that group is left out whatever the
  // plug-in context holds.
  const SInt32 boxes[3][2] = {{kFinishingGroupImageShift, desc->imageShiftBox},
                              {kFinishingGroupChapter, desc->chapterBox},
                              {kFinishingGroupDivideOutput, desc->divideOutputBox}};
  for (const auto &b : boxes)
    if (b[1] != 0 && GroupDialog(d->session, b[0]) && (!activeOnly || ControlValue(d, b[1]) == 1)) ids[n++] = b[0];
  // The count is given even when the list does not fit: with three dialogs and a max of 2, the
  // caller gets 3 and false, and its list is not written.
  if (count) *count = n;
  if (list) {
    if (n > max) return false;
    for (UInt32 i = 0; i < 5; ++i) list[i] = ids[i];
  }
  return true;
}

// Applies the rules to the controls, then brings the records, the detail view and the ticket
// values in line with the result. The order matters, as each step reads what the one before has
// left.
OSStatus OnUpdate(void *data, SInt32 reason) {
  FinishingMainData *d = D(data);
  if (!d) return 0;
  SInt32 slot = Slot(d->session);
  PDECoreContext *context = PDECoreGetContextArgument(d->session);
  if (slot < 0 || !context) return 0;
  const FinishingPaneSpec *desc = d->desc;
  WindowRef window = context->window;
  CSTHintArea hint = {CFSTR("Main"), context->coreControls[kCoreCtlHintIcon], context->coreControls[kCoreCtlHintText]};
  UpdateSupportPageSizeArgument(d->session);
  // Done once per context; later updates reuse the rows and the constraints.
  if (!desc->multi[slot]) {
    desc->constraints[slot] = CreateUIConstrainstPPDListForEveryUserPaneArgument(desc->keys, &desc->constraintCount[slot],
                                                                                  d->session);
    // The constant rows are shared by all contexts, while the option pointers belong to this
    // pane's records, so they go into a copy.
    auto *rows = static_cast<ControlTableRow *>(malloc(sizeof(ControlTableRow) * desc->controlCount));
    if (rows) {
      for (SInt32 i = 0; i < desc->controlCount; ++i) {
        rows[i] = desc->controls[i];
        PDEControlData *record = RecordOf(d, rows[i]);
        rows[i].option = record ? record->option : nullptr;
      }
    }
    desc->multi[slot] = rows;
  }
  ControlTableRow *rows = desc->multi[slot];
  SInt32 status = 0;
  if (rows) {
    // The passes run in a fixed order: compiled rules, the two lists, then the PPD constraints.
    // Only the list passes set the status that decides the return value.
    UpdateUIConstraintsSOLIDArgument(rows, desc->controlCount, desc->rules, desc->keys, desc->keyCount, window,
                                     d->session, &hint);
    bool uicst = PDECoreGetCSTHelpTablePtrArgument(d->session, true) != nullptr;
    if (uicst)
      status = UpdateUIConstraintsPLISTArgument(rows, desc->controlCount, desc->keys, desc->keyCount, window,
                                                d->session, &hint, true);
    // Skipped once the first list has refused, so that its status is not overwritten.
    if (status == 0 && PDECoreGetCSTHelpTablePtrArgument(d->session, false))
      status = UpdateUIConstraintsPLISTArgument(rows, desc->controlCount, desc->keys, desc->keyCount, window,
                                                d->session, &hint, false);
    if (desc->constraints[slot])
      UpdateUIConstraintsPPDArgument(rows, desc->controlCount, desc->constraints[slot], desc->constraintCount[slot],
                                     desc->keys, desc->keyCount, window, d->session);
  }
  // The passes above may have changed the controls, so the records of check boxes and popups are
  // read again before anything uses them.
  for (SInt32 i = 0; i < desc->controlCount; ++i) {
    const ControlTableRow &row = desc->controls[i];
    PDEControlData *record = RecordOf(d, row);
    if (record && (row.kind == kCbox || row.kind == kPopb)) PDEControlDataUpdateSetting(record);
  }
  SInt32 list[5] = {0};
  UInt32 count = 0;
  FinishingPluginContext *c = FinishingPluginGetContextArgument(d->session);
  // GetDialogList returns false before the pane is open, and the detail view is then left alone.
  if (c && GetDialogList(d, list, &count, 5, true)) FnDetailViewUpdate(&c->detailView, list, static_cast<SInt32>(count));
  if (desc->tabs)
    if (ControlRef tab = FindControl(window, kFinishing1MTabControl)) Draw1Control(tab);
  // The ticket has the last word: a non-empty value there replaces what the record took from its
  // control. A missing or empty one changes nothing.
  for (SInt32 i = 0; i < desc->controlCount; ++i) {
    const ControlTableRow &row = desc->controls[i];
    PDEControlData *record = RecordOf(d, row);
    if (!row.key || !record || !record->enabled) continue;
    if (row.kind != kCbox && row.kind != kPopb && row.kind != kRgrp) continue;
    CFStringRef value = nullptr;
    if (PDECustomGetJobTicketPPDDict(d->session, row.key, &value) == 0 && value && CFStringGetLength(value) > 0)
      PDEControlDataSetPPDValueString(record, value);
  }
  // For a non-zero status with reason 1 and printing not yet begun, pane 1P returns the status
  // while the other two return 0.
  if (desc->refusesWhileEditing) return status;
  // Outside pane 1P a status counts only for reason 2 or once printing has begun, and then the
  // print dialog is also sent a cancel event.
  if (status != 0 && (reason == 2 || PDECoreIsPrintedArgument(d->session))) {
    PDECoreSendCancelEventToWindow(d->session);
    return status;
  }
  return 0;
}

// The ticket is written before the update is asked for, because OnUpdate copies ticket values back
// into the records and would otherwise bring back the old choice.
void WriteTicket(FinishingMainData *d, const ControlTableRow &row, PDEControlData *record) {
  if (row.kind == kCbox)
    PDECustomSetJobTicketWithCheckboxArgument(row.key, record->control, record->option, d->session);
  else if (row.kind == kPopb)
    PDECustomSetJobTicketWithPopupButtonArgument(row.key, record->control, record->option, d->session);
  PDEControlDataUpdateSetting(record);
  PDECoreUpdateArgument(1, d->session);
}

// Handles a change in any control of the pane. The DetailSettings buttons open the detail dialog;
// the other listed controls write the ticket, after their own dialog if they have one. Once
// printing has begun, changes are ignored.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32) {
  FinishingMainData *d = D(userData);
  if (!d || !window || !record || PDECoreIsPrintedArgument(d->session)) return 0;
  const FinishingPaneSpec *desc = d->desc;
  const ControlTableRow *row = RowOfRecord(d, record);
  if (!row || !record->control) return 0;
  SInt32 id = row->controlID;
  // Tested before the writers list, since the buttons are not in it and would be dropped there.
  if (row->kind == kPush && row->key && CFStringCompare(row->key, CFSTR("DetailSettings"), 0) == kCFCompareEqualTo) {
    SInt32 list[5] = {0};
    UInt32 count = 0;
    FinishingPluginContext *c = FinishingPluginGetContextArgument(d->session);
    // Passing false lists each dialog the pane has, whether or not its check box is ticked.
    if (c && GetDialogList(d, list, &count, 5, false)) {
      c->detailSetDlg.session = d->session;
      FnDetailSetDlgOpenDialog(&c->detailSetDlg, list, count);
    }
    return 0;
  }
  if (!Contains(desc->writers, desc->writerCount, id)) return 0;
  // Stays 0 for ordinary controls. A box set to 0 in the descriptor cannot match, because no row
  // has the id 0.
  SInt32 group = id == desc->imageShiftBox     ? kFinishingGroupImageShift
                 : id == desc->chapterBox      ? kFinishingGroupChapter
                 : id == desc->divideOutputBox ? kFinishingGroupDivideOutput
                                               : 0;
  // Only ticking a box opens its dialog; unticking goes straight to the ticket.
  if (group != 0 && GetControl32BitValue(record->control) == 1) {
    CoreDialog *dialog = GroupDialog(d->session, group);
    // When the dialog reports itself as saved, it is not shown, and the box is written to the
    // ticket with the settings as they stand.
    if (dialog && !CoreDialogIsSaved(dialog)) {
      CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
      // Read right after the open call, so that call has to run the dialog to its end before it
      // returns.
      if (dialog->endState != kCoreDialogEndOK) {
        // Cancelled: the box goes off again and the ticket stays as it was.
        SetControl32BitValue(record->control, 0);
        // Brings the record back in line with the box that was just cleared.
        PDEControlDataUpdateSetting(record);
        return 0;
      }
    }
  }
  WriteTicket(d, *row, record);
  return 0;
}

// The open windows of the panel, in the order they are brought back.
enum { kPanelWindowCount = 7 };
// Shows and selects the windows one after another, so the last open one ends up in front. When
// shown is given, it needs room for seven windows, and the count must start at a value the caller
// has set.
void ShowPanelWindows(FinishingMainData *d, bool skipDisposing, WindowRef *shown, SInt32 *shownCount) {
  FinishingPluginContext *c = FinishingPluginGetContextArgument(d->session);
  if (!c) return;
  // The entries not named here start as null, and the loop skips them. Places 5 and 6 stay null
  // without a device view.
  WindowRef windows[kPanelWindowCount] = {c->detailSetDlg.window};
  CoreDialog *dialogs[4] = {c->imageShiftDialog, c->chapterDialog,
                            d->desc->divideOutputBox ? c->divideOutputDialog : nullptr, c->printPositionDialog};
  for (SInt32 i = 0; i < 4; ++i) windows[i + 1] = dialogs[i] ? dialogs[i]->window : nullptr;
  // The core's device window, then the one of its windows that is open.
  if (DeviceView *view = DeviceViewForSession(d->session, false)) {
    windows[5] = view->window;
    // At most one of the device view's further windows is taken, in this order of preference.
    windows[6] = view->versionWindow    ? view->versionWindow
                 : view->advancedWindow ? view->advancedWindow
                                        : view->wolWindow;
  }
  for (WindowRef w : windows) {
    if (!w) continue;
    // A window marked as being disposed must not be shown again. Only the activation handler asks
    // for this test.
    if (skipDisposing && GetWRefCon(w) == kCoreWindowDisposingRefCon) continue;
    ShowWindow(w);
    SelectWindow(w);
    if (shown) shown[(*shownCount)++] = w;
  }
}

// Remembers the front window when the print dialog is hidden and restores the panel's windows when
// it is shown. It returns eventNotHandledErr on each path, so other handlers still get the event.
OSStatus WindowExpandEventHandler(EventHandlerCallRef, EventRef event, void *userData) {
  FinishingMainData *d = D(userData);
  SInt32 slot = d ? Slot(d->session) : -1;
  if (slot < 0) return eventNotHandledErr;
  WindowRef dialogWindow = DialogWindow(d->session);
  UInt32 kind = GetEventKind(event);
  if (kind == kEventWindowHiding) {
    d->desc->alertDialog[slot] = FrontWindow();
  } else if (kind == kEventWindowShown && FrontWindow() == dialogWindow) {
    WindowRef shown[kPanelWindowCount];
    SInt32 n = 0;
    ShowPanelWindows(d, false, shown, &n);
    WindowRef remembered = d->desc->alertDialog[slot];
    // The remembered window needs no help if it is the print dialog itself or was just brought
    // back. Anything else, such as an alert, is shown and selected last, so it lands on top.
    bool known = remembered == dialogWindow;
    for (SInt32 i = 0; i < n; ++i) known = known || shown[i] == remembered;
    if (remembered && !known) {
      ShowWindow(remembered);
      SelectWindow(remembered);
    }
    // Cleared so that a later show does not bring back a window from an earlier hide.
    d->desc->alertDialog[slot] = nullptr;
  }
  return eventNotHandledErr;
}

// Clicking the print dialog would leave the panel's own windows behind it, so they are raised
// again after each activation.
OSStatus WindowActivatedEventHandler(EventHandlerCallRef, EventRef event, void *userData) {
  FinishingMainData *d = D(userData);
  if (!d || GetEventKind(event) != kEventWindowActivated) return eventNotHandledErr;
  // Acts only if the dialog really is in front, so another window that has come up meanwhile is
  // not covered.
  if (FrontWindow() != DialogWindow(d->session)) return eventNotHandledErr;
  ShowPanelWindows(d, true, nullptr, nullptr);
  PDECoreContext *context = PDECoreGetContextArgument(d->session);
  // Raised after the others, so an open alert stays on top.
  if (context && context->alertWindow) {
    ShowWindow(context->alertWindow);
    SelectWindow(context->alertWindow);
  }
  return eventNotHandledErr;
}

// Installs the window handlers, loads the values from the session's dictionary and marks the pane
// as open.
OSStatus OnOpen(void *data, void *) {
  FinishingMainData *d = D(data);
  if (!d) return 0;
  WindowRef window = DialogWindow(d->session);
  if (window) {
    const EventTypeSpec expand[] = {{kEventClassWindow, 69}, {kEventClassWindow, 70},
                                    {kEventClassWindow, kEventWindowShown}, {kEventClassWindow, kEventWindowHiding},
                                    {kEventClassWindow, kEventWindowHidden}};
    const EventTypeSpec activated[] = {{kEventClassWindow, kEventWindowActivated}};
    d->expandUPP = NewEventHandlerUPP(WindowExpandEventHandler);
    d->activatedUPP = NewEventHandlerUPP(WindowActivatedEventHandler);
    // The numbers 5 and 1 are the lengths of the two event lists and have to change with them.
    // Both handlers get d, so OnClose must remove them before the data is freed.
    InstallWindowEventHandler(window, d->expandUPP, 5, expand, d, &d->expandHandler);
    InstallWindowEventHandler(window, d->activatedUPP, 1, activated, d, &d->activatedHandler);
  }
  LoadData(d, GetPPDDict(d->session), 1);
  SInt32 slot = Slot(d->session);
  // From here on SaveData and GetDialogList read the controls.
  if (slot >= 0) d->desc->opened[slot] = true;
  // Made only if it is not there yet, so opening the pane again keeps the existing table.
  if (!PDECoreGetCSTHelpTablePtrArgument(d->session, true)) PDECoreCreateCSTHelpTableArgument(d->session, true);
  return 0;
}

// The handlers are removed before their UPPs are disposed, because an installed handler is still
// called through its UPP. With the fields set to null, a second close has nothing left to remove.
OSStatus OnClose(void *data) {
  FinishingMainData *d = D(data);
  if (!d) return 0;
  SInt32 slot = Slot(d->session);
  if (slot >= 0) d->desc->opened[slot] = false;
  if (d->expandHandler) RemoveEventHandler(d->expandHandler);
  if (d->activatedHandler) RemoveEventHandler(d->activatedHandler);
  if (d->expandUPP) DisposeEventHandlerUPP(d->expandUPP);
  if (d->activatedUPP) DisposeEventHandlerUPP(d->activatedUPP);
  d->expandHandler = d->activatedHandler = nullptr;
  d->expandUPP = d->activatedUPP = nullptr;
  return 0;
}

// Each record goes to its default, then to its control, then to the ticket. In another order the
// control or the ticket would be given the old value.
void OnReset(void *data) {
  FinishingMainData *d = D(data);
  if (!d) return;
  for (SInt32 i = 0; i < d->desc->controlCount; ++i) {
    PDEControlData *record = RecordOf(d, d->desc->controls[i]);
    if (!record) continue;
    PDEControlDataSetDefaultSetting(record);
    PDEControlDataUpdateControl(record);
    UpdateTicketWithPDEControl(d->session, record);
  }
}

// The title is a new string that the caller has to release.
OSStatus GetTitle(void *data, CFStringRef *title) {
  FinishingMainData *d = D(data);
  if (!d || !title) return -50;
  *title = CopyLocalized(d->desc->titleKey);
  return 0;
}

// Asks the ticket, not the check box: the lines are added only if the keyword's ticket value is
// "True".
void AppendDialogSummaryWhenOn(FinishingMainData *d, CFStringRef keyword, SInt32 group, CFMutableArrayRef titles,
                               CFMutableArrayRef values) {
  CoreDialog *dialog = GroupDialog(d->session, group);
  if (dialog && FinishingMain1MJobTicketValueCompareArgument(keyword, CFSTR("True"), d->session))
    CoreDialogGetSummary(dialog, titles, values, 0);
}

// Lines follow the order of the control table, not of the summary pairs, and a dialog's lines come
// right after those of its check box. Disabled controls are left out along with their dialogs.
OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values) {
  FinishingMainData *d = D(data);
  if (!d || !titles || !values) return 0;
  const FinishingPaneSpec *desc = d->desc;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  for (SInt32 i = 0; i < desc->controlCount; ++i) {
    const ControlTableRow &row = desc->controls[i];
    PDEControlData *record = RecordOf(d, row);
    if (!record || !record->enabled) continue;
    for (SInt32 s = 0; s < desc->summaryCount; ++s) {
      // Maps the control to its title: in pane 1M control 1205 matches {1205, 8} and gets
      // "FinishingM_HolePunchOption".
      if (desc->summary[s][0] != row.controlID || !row.key) continue;
      CFStringRef title = CopyLocalized(desc->summaryKeys[desc->summary[s][1]]);
      CFStringRef choice = nullptr;
      // The choice is borrowed from the ticket. The alias and the localized title and value are
      // owned here and released below.
      PDECustomGetJobTicketPPDDict(d->session, row.key, &choice);
      CFStringRef alias = choice ? PDECustomGetPPDAliasItem(row.key, choice, ppd, d->session) : nullptr;
      CFStringRef value = alias ? CopyLocalized(alias) : nullptr;
      // Title and value are added together or not at all, so the two arrays stay the same length
      // and matching entries share an index.
      if (title && value) {
        CFArrayAppendValue(titles, title);
        CFArrayAppendValue(values, value);
      }
      if (title) CFRelease(title);
      if (value) CFRelease(value);
      if (alias) CFRelease(alias);
    }
    if (row.controlID == desc->imageShiftBox)
      AppendDialogSummaryWhenOn(d, CFSTR("ImageShift"), kFinishingGroupImageShift, titles, values);
    else if (row.controlID == desc->chapterBox)
      AppendDialogSummaryWhenOn(d, CFSTR("Chapter"), kFinishingGroupChapter, titles, values);
    else if (desc->divideOutputBox && row.controlID == desc->divideOutputBox)
      AppendDialogSummaryWhenOn(d, CFSTR("DivideOutput"), kFinishingGroupDivideOutput, titles, values);
  }
  FreePPDReference();
  // The print position has no check box in any pane, so it is not tied to a row and comes last.
  if (CoreDialog *position = GroupDialog(d->session, kFinishingGroupPrintPosition))
    CoreDialogGetSummary(position, titles, values, 0);
  return 0;
}

// The create callback has no parameter for the pane, so the descriptor is built in as a template
// argument. This gives each pane its own function; later callbacks find the descriptor in the
// data.
template <const FinishingPaneSpec *Spec>
OSStatus CreateFor(void **data, PMPrintSession session) {
  return CreateData(Spec, data, session);
}

// The entries are matched by position and the null ones hold their places. Only the first differs
// between the panes.
template <const FinishingPaneSpec *Spec>
constexpr PanelCallbackTable TableFor() {
  return {CreateFor<Spec>, DeleteData, OnEmbed, OnOpen,   OnClose,  OnUpdate,   nullptr,
          OnReset,         nullptr,    SaveData, LoadData, GetTitle, GetSummary, nullptr};
}

}  // namespace

extern "C" {

const PanelCallbackTable kFinishingMain1MVTable = TableFor<&kPane1M>();
const PanelCallbackTable kFinishingMain1PVTable = TableFor<&kPane1P>();
const PanelCallbackTable kFinishingMain2MVTable = TableFor<&kPane2M>();

const PanelCallbackTable *FinishingMain1MQueryInterface(void) { return &kFinishingMain1MVTable; }
const PanelCallbackTable *FinishingMain1PQueryInterface(void) { return &kFinishingMain1PVTable; }
const PanelCallbackTable *FinishingMain2MQueryInterface(void) { return &kFinishingMain2MVTable; }

// The three exported functions do the same; the pane is told by the data passed in, not by the
// function name.
Boolean FinishingMain1MGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly) {
  return GetDialogList(data, list, count, max, activeOnly);
}
Boolean FinishingMain2MGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly) {
  return GetDialogList(data, list, count, max, activeOnly);
}
Boolean FinishingMain1PGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly) {
  return GetDialogList(data, list, count, max, activeOnly);
}

// Gives null and a count of 0 until the first update of pane 1M in this context has built the
// list. The list still belongs to the pane, and DeleteData frees it, so the caller must neither
// free nor keep it.
const PPDUIConstraint *FinishingMain1MGetConstraints(PMPrintSession session, SInt32 *count) {
  SInt32 slot = Slot(session);
  if (count) *count = 0;
  if (slot < 0 || !ppdConstTLocalFinishingMain1M[slot] || iCstCountFinishingMain1M[slot] <= 0) return nullptr;
  if (count) *count = iCstCountFinishingMain1M[slot];
  return ppdConstTLocalFinishingMain1M[slot];
}

// An exact, case-sensitive comparison with the ticket's value; a keyword without a value gives
// false. Despite the name, the summaries of all three panes go through it.
Boolean FinishingMain1MJobTicketValueCompareArgument(CFStringRef keyword, CFStringRef value, PMPrintSession session) {
  if (!keyword || !value) return false;
  CFStringRef current = nullptr;  // not owned
  PDECustomGetJobTicketPPDDict(session, keyword, &current);
  return current && CFStringCompare(current, value, 0) == kCFCompareEqualTo;
}

}  // extern "C"
