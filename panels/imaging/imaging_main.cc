// The Imaging panel's main panes. One engine serves the four panes; each pane
// is its tables and a few switches.
#include "imaging_main.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "controls/option_readers.h"
#include "controls/ppd_ui_option.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "device/device_window.h"
#include "dialogs/core_dialog.h"
#include "imaging_plugin.h"
#include "profile_store.h"
#include "ruleeval/rule_eval.h"
#include "rules/rule_tables.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Keeps the controls, records and print ticket of the panes in step. CreateData fills one record
// per table row, in row order, so one index finds both; OnEmbed ties records to nib controls,
// OnOpen loads the ticket, OnChangedItem writes a choice to the ticket and asks the core for an
// update, and OnUpdate applies the constraint passes and reads the ticket back into the records.
// Pane data is allocated per CreateData, while constraint lists and working rows sit in static
// PaneSlots, indexed by the session's context index. DeleteData has to clear both.
constexpr OSType kStxt = TESSARO_FOURCC('s', 't', 'x', 't');
constexpr OSType kPopb = TESSARO_FOURCC('p', 'o', 'p', 'b');
constexpr OSType kCbox = TESSARO_FOURCC('c', 'b', 'o', 'x');
constexpr OSType kPush = TESSARO_FOURCC('p', 'u', 's', 'h');
constexpr OSType kRgrp = TESSARO_FOURCC('r', 'g', 'r', 'p');
// Creator code of the tab control's two properties. The tags below name them: kTabDataTag holds
// the second tab page's ControlRef, kTabPaneTag the ImageMainData pointer.
constexpr OSType kTabProperty = TESSARO_FOURCC('T', 's', 'B', 't');
constexpr OSType kTabDataTag = TESSARO_FOURCC('D', 'a', 't', 'a');
constexpr OSType kTabPaneTag = TESSARO_FOURCC('P', 'a', 'n', 'e');
// Length of each array in PaneSlots; Slot turns an index outside it into -1.
constexpr SInt32 kSlots = kPDECoreContextMax;

// One row of a pane: control id, kind, keyword (NULL for labels and buttons).
struct PaneRow {
  // Unique within a pane, unlike the keyword: "TextScreen" is on 3206, 4006 and 6006.
  SInt32 id;
  OSType kind;
  CFStringRef key;
};
// A profile pop-up among the mirrored rows and its profile kind.
struct ProfileRow {
  SInt32 id;
  // In the tables below, 1 goes with source profiles, 2 with destination profiles and 3 with the
  // simulation profile.
  SInt32 kind;
};
struct SummaryRow {
  SInt32 id;
  // A key for CopyLocalized, not the text shown.
  CFStringRef title;
};
// Per print dialog state of one pane variant, indexed by the core's context index.
struct PaneSlots {
  // True from OnOpen to OnClose. SaveData reads the controls back only while it is set.
  Boolean opened[kSlots];
  PPDUIConstraint *constraints[kSlots];
  SInt32 constraintCount[kSlots];
  // Null until the first OnUpdate has built it. ImageMainGetConstraintsArgument also uses it to
  // tell which pane is in use.
  ControlTableRow *working[kSlots];
  // The front window noted when the print dialog hides, to be brought back when it is shown again.
  WindowRef front[kSlots];
};

// The keyword must be a string literal, since CFSTR accepts nothing else. Labels and buttons carry
// no keyword, which is how later loops skip them.
#define P(id, key) {id, kPopb, CFSTR(key)}
#define C(id, key) {id, kCbox, CFSTR(key)}
#define R(id, key) {id, kRgrp, CFSTR(key)}
#define L(id) {id, kStxt, nullptr}
#define B(id) {id, kPush, nullptr}

// The settings of the quality-adjustment dialogs 1M, 2M and 3M, mirrored by panes 3M and 4M.
#define MIRRORED_ROWS                                                                                          \
  P(3202, "TextColorMatching"), P(3204, "TextPureBlack"), P(3206, "TextScreen"),                              \
      P(3302, "PhotoColorMatching"), P(3304, "PhotoPureBlack"), P(3306, "PhotoScreen"),                       \
      P(3308, "PhotoSmoothing"), R(3402, "GraphicColorSetting"), R(3404, "GraphicSmoothing"),                 \
      P(4002, "TextColorMatching"), P(4004, "TextPureBlack"), P(4006, "TextScreen"),                          \
      P(4010, "TextSourceProfile"), P(4012, "TextDestinationProfile"), P(4102, "PhotoColorMatching"),         \
      P(4104, "PhotoPureBlack"), P(4106, "PhotoScreen"), P(4108, "PhotoSmoothing"),                           \
      P(4110, "PhotoSourceProfile"), P(4112, "PhotoDestinationProfile"), R(4202, "GraphicColorSetting"),      \
      R(4204, "GraphicSmoothing"), P(4206, "GraphicSourceProfile"), P(4208, "GraphicDestinationProfile"),     \
      P(4302, "SimulationProfile"), P(4304, "SimGrayTreatment"), C(4305, "SimMatchPaperColor"),               \
      P(6002, "TextColorMatching"), P(6004, "TextPureBlack"), P(6006, "TextScreen"),                          \
      P(6010, "TextSourceProfile"), P(6012, "TextDestinationProfile"), P(6102, "PhotoColorMatching"),         \
      P(6104, "PhotoPureBlack"), P(6106, "PhotoScreen"), P(6108, "PhotoSmoothing"),                           \
      P(6110, "PhotoSourceProfile"), P(6112, "PhotoDestinationProfile"), P(6202, "GraphicColorMatching"),     \
      P(6204, "GraphicPureBlack"), P(6206, "GraphicScreen"), P(6208, "GraphicSmoothing"),                     \
      P(6210, "GraphicSourceProfile"), P(6212, "GraphicDestinationProfile"), P(6302, "SimulationProfile"),    \
      P(6304, "SimGrayTreatment"), C(6305, "SimMatchPaperColor")

const PaneRow kRows1MP[] = {P(1001, "SelectColor"), P(1003, "OriginalImageType"), B(1201), P(1006, "ColorModel"),
                            L(1000), L(1002)};
const PaneRow kRows2M[] = {P(1001, "Smoothing"), P(1003, "PrintDensity"), C(1004, "TonerSave"),
                           C(1005, "DraftPrint"), B(1201), L(1000), L(1002)};
// Fourteen rows of its own plus 47 mirrored ones make 61. MIRRORED_ROWS has to stay last, because
// KeysOf counts back from the end to find it.
const PaneRow kRows3M[] = {P(1001, "SelectColor"), C(1004, "GlossyMode"), C(1010, "TonerSave"),
                           C(1011, "Point4Character"), C(1012, "DiminBarcode"), P(1003, "OriginalImageType"),
                           B(1201), B(1202), C(1013, "AutoTrapping"), P(1015, "BlackOverPrint"), L(1000), L(1002),
                           L(1014), P(1006, "ColorModel"), MIRRORED_ROWS};
const PaneRow kRows4M[] = {P(1102, "SelectColor"), P(1104, "OriginalImageType"), B(1110), P(1202, "Resolution"),
                           C(1203, "GlossyMode"), C(1204, "TonerSave"), C(1205, "Point4Character"),
                           C(1206, "DiminBarcode"), C(1207, "AutoTrapping"), P(1209, "BlackOverPrint"), L(1101),
                           L(1103), L(1201), L(1208), P(1120, "ColorModel"), MIRRORED_ROWS};
// Guards the 47 that KeysOf uses as a literal: a new mirrored row needs that number and both
// totals changed. CreateData fills the records without a bounds test, so ImageMainData must have
// room for the longest table, 62 rows.
static_assert(sizeof kRows3M / sizeof kRows3M[0] == 61, "pane 3M has 61 rows");
static_assert(sizeof kRows4M / sizeof kRows4M[0] == 62, "pane 4M has 62 rows");

#undef MIRRORED_ROWS
#undef B
#undef L
#undef R
#undef C
#undef P

// Key-table rows of a pane's own settings: keyword, control, related label (0 none).
struct OwnKey {
  const char *keyword;
  SInt32 id;
  // The text control that belongs to the setting, passed on as its related id.
  SInt32 label;
};
const OwnKey kKeys1MP[] = {{"SelectColor", 1001, 1000}, {"OriginalImageType", 1003, 1002}, {"ColorModel", 1006, 0}};
const OwnKey kKeys2M[] = {{"Smoothing", 1001, 1000}, {"PrintDensity", 1003, 1002}, {"TonerSave", 1004, 0},
                          {"DraftPrint", 1005, 0}};
// The order need not match the rows, since the two tables are joined by id or keyword.
const OwnKey kKeys3M[] = {{"SelectColor", 1001, 1000},  {"OriginalImageType", 1003, 1002}, {"GlossyMode", 1004, 0},
                          {"TonerSave", 1010, 0},        {"Point4Character", 1011, 0},       {"DiminBarcode", 1012, 0},
                          {"AutoTrapping", 1013, 0},     {"BlackOverPrint", 1015, 1014},     {"ColorModel", 1006, 0}};
const OwnKey kKeys4M[] = {{"SelectColor", 1102, 1101},  {"OriginalImageType", 1104, 1103}, {"Resolution", 1202, 1201},
                          {"GlossyMode", 1203, 0},       {"TonerSave", 1204, 0},             {"Point4Character", 1205, 0},
                          {"DiminBarcode", 1206, 0},     {"AutoTrapping", 1207, 0},          {"BlackOverPrint", 1209, 1208},
                          {"ColorModel", 1120, 0}};
// The settings of the quality-adjustment dialog 4M, which panes 3M and 4M hold rules for.
const OwnKey kKeysDialog4M[] = {{"TextScreen", 7002, 7001},     {"PhotoScreen", 7102, 7101},
                                {"PhotoSmoothing", 7104, 7103}, {"GraphicScreen", 7202, 7201},
                                {"GraphicSmoothing", 7204, 7203}};

const SummaryRow kSummary1MP[] = {{1001, CFSTR("Image1MP_ColorMode")}, {1003, CFSTR("Image1MP_OrgImage")}};
const SummaryRow kSummary2M[] = {{1001, CFSTR("Image2M_Smoothing")},
                                 {1003, CFSTR("Image2M_Density")},
                                 {1004, CFSTR("Image2M_TonerSave")},
                                 {1005, CFSTR("Image2M_DraftPrint")}};
// GetSummary walks the pane's rows, so their order decides the output, not this one. In pane 3M
// "OriginalImageType" (1003) therefore comes after "DiminBarcode" (1012).
const SummaryRow kSummary3M[] = {{1001, CFSTR("Image3M_ColorMode")},     {1003, CFSTR("Image3M_OrgImage")},
                                 {1004, CFSTR("Image3M_GlossyMode")},    {1010, CFSTR("Image3M_TonerSave")},
                                 {1011, CFSTR("Image3M_4Character")},    {1012, CFSTR("Image3M_DiminBarcode")},
                                 {1013, CFSTR("Image3M_AutoTrapping")},  {1015, CFSTR("Image3M_BlackOverPrint")}};
const SummaryRow kSummary4M[] = {{1102, CFSTR("Image4M_ColorMode")},    {1104, CFSTR("Image4M_OrgImage")},
                                 {1202, CFSTR("Image4M_Resolution")},   {1203, CFSTR("Image4M_GlossyMode")},
                                 {1204, CFSTR("Image4M_TonerSave")},    {1205, CFSTR("Image4M_4Character")},
                                 {1206, CFSTR("Image4M_DiminBarcode")}, {1207, CFSTR("Image4M_AutoTrapping")},
                                 {1209, CFSTR("Image4M_BlackOverPrint")}};

// Ids whose changes OnChangedItem writes to the ticket. The "ColorModel" pop-ups, 1006 and 1120,
// are in none of these lists, so a change there is ignored.
const SInt32 kHandled1MP[] = {1001, 1003};
const SInt32 kHandled2M[] = {1001, 1003, 1004, 1005};
const SInt32 kHandled3M[] = {1001, 1003, 1004, 1010, 1011, 1012, 1013, 1015};
const SInt32 kHandled4M[] = {1102, 1104, 1202, 1203, 1204, 1205, 1206, 1207, 1209};

// Pane 3M mirrors the 6000 rows too, but only its 4000 pop-ups are extended; pane 4M extends both
// sets.
const ProfileRow kProfiles3M[] = {{4010, 1}, {4110, 1}, {4206, 1}, {4012, 2}, {4112, 2}, {4208, 2}, {4302, 3}};
const ProfileRow kProfiles4M[] = {{4010, 1}, {4110, 1}, {4206, 1}, {4012, 2}, {4112, 2}, {4208, 2}, {4302, 3},
                                  {6010, 1}, {6110, 1}, {6210, 1}, {6012, 2}, {6112, 2}, {6212, 2}, {6302, 3}};

// Takes the length from the array type, so passing a pointer does not compile.
template <typename T, size_t N>
constexpr SInt32 Count(const T (&)[N]) {
  return static_cast<SInt32>(N);
}

// The compiled rules of the panes: every rule comes from the model's lists.
const CSTRule kEndRule[] = {{MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {}, {}, 0, nullptr}};

// One per pane variant, shared by all print dialogs and zeroed at load, so every slot starts
// closed and with no lists.
PaneSlots g1MP, g2M, g3M, g4M;

}  // namespace

struct ImagePaneSpec {
  const char *name;
  CFStringRef nibWindow;
  CFStringRef title;
  const PaneRow *rows;
  SInt32 rowCount;
  const OwnKey *ownKeys;  // also the first rows of the key table
  SInt32 ownKeyCount;
  // Also limits loading into controls, saving and reset to the pane's own settings, through Acts.
  bool full;              // 3M and 4M: mirrored rows, own-key handling, quality button
  bool tabs;              // 4M
  // A click on this id runs the quality-adjustment dialog instead of writing a ticket value.
  SInt32 qualityButton;   // 0 none
  const SummaryRow *summary;
  SInt32 summaryCount;
  const SInt32 *handled;
  SInt32 handledCount;
  const ProfileRow *profiles;
  SInt32 profileCount;
  PaneSlots *slots;
};

namespace {

// The values follow the field order of ImagePaneSpec. Pane 1MP has a push button, 1201, but no
// quality button, so OnChangedItem does nothing for it.
const ImagePaneSpec kPane1MP = {"1MP", CFSTR("Imaging1MP"), CFSTR("Image1MP_Title"), kRows1MP, Count(kRows1MP),
                                kKeys1MP, Count(kKeys1MP), false, false, 0, kSummary1MP, Count(kSummary1MP),
                                kHandled1MP, Count(kHandled1MP), nullptr, 0, &g1MP};
const ImagePaneSpec kPane2M = {"2M", CFSTR("Imaging2M"), CFSTR("Image2M_Title"), kRows2M, Count(kRows2M), kKeys2M,
                               Count(kKeys2M), false, false, 0, kSummary2M, Count(kSummary2M), kHandled2M,
                               Count(kHandled2M), nullptr, 0, &g2M};
const ImagePaneSpec kPane3M = {"3M", CFSTR("Imaging3M"), CFSTR("Image3M_Title"), kRows3M, Count(kRows3M), kKeys3M,
                               Count(kKeys3M), true, false, kImage3MQualityButton, kSummary3M, Count(kSummary3M),
                               kHandled3M, Count(kHandled3M), kProfiles3M, Count(kProfiles3M), &g3M};
// The only pane with tabs; OnEmbed and OnUpdate do extra work for it, and GetSummary adds the
// quality dialog's lines.
const ImagePaneSpec kPane4M = {"4M", CFSTR("Imaging4M"), CFSTR("Image4M_Title"), kRows4M, Count(kRows4M), kKeys4M,
                               Count(kKeys4M), true, true, kImage4MQualityButton, kSummary4M, Count(kSummary4M),
                               kHandled4M, Count(kHandled4M), kProfiles4M, Count(kProfiles4M), &g4M};

// A pane's key table, built once: its own settings; for 3M and 4M then every
// mirrored row (label id - 1 for pop-ups and radio groups) with "DownLoad"
// after each dialog's last row, and the settings of quality-adjustment
// dialog 4M. Ends with an empty keyword.
struct KeyTable {
  // The rows hold pointers into this vector, so it must not grow or move once they are set.
  std::vector<_ST_RELATED_ID> related;
  std::vector<_KEYTABLE_UICST_PPD> rows;
};

// Labels are gathered in a parallel list, because the pointers to them can only be taken once the
// related vector is complete.
void AddKey(KeyTable &t, std::vector<SInt32> &labels, const char *keyword, SInt32 id, SInt32 label) {
  _KEYTABLE_UICST_PPD row = {};
  // The row starts zeroed and one byte is held back, so a keyword that is too long is cut but
  // still ends in a null.
  strncpy(row.keyword, keyword, sizeof row.keyword - 1);
  row.controlID = id;
  t.rows.push_back(row);
  labels.push_back(label);
}

const KeyTable &KeysOf(const ImagePaneSpec *desc) {
  static KeyTable tables[4];
  static bool built[4];
  const int which = desc == &kPane1MP ? 0 : desc == &kPane2M ? 1 : desc == &kPane3M ? 2 : 3;
  KeyTable &t = tables[which];
  // Later calls return the same static table, so pointers to its rows stay good after the first
  // build.
  if (built[which]) return t;
  std::vector<SInt32> labels;
  for (SInt32 i = 0; i < desc->ownKeyCount; ++i)
    AddKey(t, labels, desc->ownKeys[i].keyword, desc->ownKeys[i].id, desc->ownKeys[i].label);
  if (desc->full) {
    // Starts at the first mirrored row: 61 - 47 = 14 in pane 3M and 62 - 47 = 15 in pane 4M, which
    // is id 3202 in both.
    for (SInt32 i = desc->rowCount - 47; i < desc->rowCount; ++i) {
      const PaneRow &row = desc->rows[i];
      char keyword[kKeyTableKeywordSize] = {0};
      CFStringGetCString(row.key, keyword, sizeof keyword, kCFStringEncodingUTF8);
      // Pop-up 3202 gets label 3201, while check box 4305 gets none.
      AddKey(t, labels, keyword, row.id, row.kind == kCbox ? 0 : row.id - 1);
      // "DownLoad" has no row in the pane table, so it exists only as a key with control 4501, or
      // 6501 for the second dialog.
      if (row.id == 4305) AddKey(t, labels, "DownLoad", 4501, 0);
      if (row.id == 6305) AddKey(t, labels, "DownLoad", 6501, 0);
    }
    for (const OwnKey &k : kKeysDialog4M) AddKey(t, labels, k.keyword, k.id, k.label);
  }
  // Related lists point into one vector that no longer grows.
  t.related.reserve(labels.size());
  // An entry is added even for label 0, so that index i means the same setting in all three lists.
  for (size_t i = 0; i < labels.size(); ++i) {
    _ST_RELATED_ID r = {};
    if (labels[i] != 0) {
      r.count = 1;
      r.ids[0] = labels[i];
    }
    t.related.push_back(r);
  }
  // Taken only after the last push_back into related, since a growing vector could move the
  // entries.
  for (size_t i = 0; i < labels.size(); ++i) t.rows[i].related = labels[i] != 0 ? &t.related[i] : nullptr;
  // The end row has an empty keyword. It is part of the vector, so KeyCount subtracts one.
  t.rows.push_back(_KEYTABLE_UICST_PPD{});
  built[which] = true;
  return t;
}

// Pane 1MP has 3 keys plus the end row, giving 3. Pane 3M gives 9 own + 47 mirrored + 2 "DownLoad"
// + 5 dialog keys = 63.
SInt32 KeyCount(const ImagePaneSpec *desc) { return static_cast<SInt32>(KeysOf(desc).rows.size()) - 1; }

ImageMainData *D(void *data) { return static_cast<ImageMainData *>(data); }

// Callers must test for a negative result before indexing PaneSlots.
SInt32 Slot(PMPrintSession session) {
  SInt32 slot = PDECoreGetContextIndexArgument(session);
  return slot >= 0 && slot < kSlots ? slot : -1;
}

// A missing window and a missing control both give null, so a nib without some control is
// tolerated by callers that test for it.
ControlRef FindControl(WindowRef window, SInt32 id) {
  if (!window) return nullptr;
  ControlID cid = {kImagingSignature, id};
  ControlRef control = nullptr;
  return GetControlByID(window, &cid, &control) == 0 ? control : nullptr;
}

// Compares the exact text, with case. The temporary string is released before either way out.
bool IsOwnKey(const ImagePaneSpec *desc, CFStringRef key) {
  if (!key) return false;
  for (SInt32 i = 0; i < desc->ownKeyCount; ++i) {
    CFStringRef own = CFStringCreateWithCString(kCFAllocatorDefault, desc->ownKeys[i].keyword, kCFStringEncodingUTF8);
    bool same = own && CFStringCompare(own, key, 0) == kCFCompareEqualTo;
    if (own) CFRelease(own);
    if (same) return true;
  }
  return false;
}

// Rows whose LoadData, SaveData and Reset act: every keyed row of the simple
// panes, the own-key rows of 3M and 4M.
bool Acts(const ImagePaneSpec *desc, const PaneRow &row) {
  // In pane 3M "TonerSave" acts and the mirrored "TextScreen" does not; in pane 2M every row with
  // a keyword does.
  return row.key && (!desc->full || IsOwnKey(desc, row.key));
}

SInt32 RowIndexOfId(const ImagePaneSpec *desc, SInt32 id) {
  for (SInt32 i = 0; i < desc->rowCount; ++i)
    if (desc->rows[i].id == id) return i;
  return -1;
}

// The callers release the result or hand it on.
CFStringRef CopyLocalized(CFStringRef key) { return ImagePluginCopyLocalizedString(key); }

// Passes each profile pop-up's record to the profile store together with its kind. Without a store
// the pop-ups stay as they are.
void ExtendProfilePopups(ImageMainData *d) {
  const ImagePaneSpec *desc = d->desc;
  ProfileContext *store = ImagePluginGetProfileContext(ImagePluginGetContextArgument(d->session));
  if (!store) return;
  for (SInt32 i = 0; i < desc->profileCount; ++i) {
    SInt32 index = RowIndexOfId(desc, desc->profiles[i].id);
    if (index >= 0)
      ProfileContextExtendPopupButtonArgument(store, desc->profiles[i].kind, &d->records[index], d->session);
  }
}

// Declared early because OnEmbed installs it.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32);

OSStatus CreateData(const ImagePaneSpec *desc, void **out, PMPrintSession session) {
  // Fails with -50 when there is no out pointer and with -108 when the allocation fails, and
  // writes nothing to *out in either case.
  if (!out) return -50;
  // The zero fill matters: OnOpen takes a null expandHandler to mean that no window handlers are
  // installed.
  auto *d = static_cast<ImageMainData *>(calloc(1, sizeof(ImageMainData)));
  if (!d) return -108;
  *out = d;
  d->session = session;
  d->desc = desc;
  // The "Main" dictionary and each setting found in it are borrowed from this section, so it is
  // released only after the loop has passed them to the records.
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  CFDictionaryRef main = nullptr;
  if (section && CFGetTypeID(section) == CFDictionaryGetTypeID())
    main = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(section), CFSTR("Main"), kMyTypeCodeDictionary));
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  // Record i belongs to row i from here on; OnChangedItem and ImageMainGetRecord depend on it.
  // Labels and buttons get a record too, with a null keyword and no settings.
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const PaneRow &row = desc->rows[i];
    CFDictionaryRef settings = nullptr;
    if (main && row.key)
      settings = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(main, row.key, kMyTypeCodeDictionary));
    PDEControlDataInitialize(&d->records[i], row.kind, row.key, ppd, settings, session);
  }
  FreePPDReference();
  if (section) CFRelease(section);
  // Creates the table asked for with false; OnOpen adds the one asked for with true.
  PDECoreCreateCSTHelpTableArgument(session, false);
  return 0;
}

// Frees the pane data on both paths, so the host must not use the pointer afterwards.
void DeleteData(void *data) {
  ImageMainData *d = D(data);
  if (!d) return;
  const ImagePaneSpec *desc = d->desc;
  SInt32 slot = Slot(d->session);
  if (slot < 0) {
    // Without a context index nothing of the print dialog is known.
    for (SInt32 i = 0; i < desc->rowCount; ++i) PDEControlDataFinalize(&d->records[i]);
    free(d);
    return;
  }
  PDECoreDeleteCSTHelpTableArgument(d->session);
  for (SInt32 i = 0; i < desc->rowCount; ++i) PDEControlDataFinalize(&d->records[i]);
  PaneSlots *s = desc->slots;
  // Runs while the slot still points at the list; the free below then drops the array itself.
  if (s->constraints[slot] && s->constraintCount[slot] > 0) ReleaseUIConstrainstPPDListForEveryUserPaneArgument(d->session);
  free(s->constraints[slot]);
  s->constraints[slot] = nullptr;
  s->constraintCount[slot] = 0;
  // The working rows hold option pointers from the records finalized above. Clearing the slot
  // makes the next OnUpdate with this index build new rows instead of using those.
  free(s->working[slot]);
  s->working[slot] = nullptr;
  s->opened[slot] = false;
  s->front[slot] = nullptr;
  free(d);
}

OSStatus OnEmbed(void *data, ControlRef pane, ControlRef) {
  ImageMainData *d = D(data);
  if (!d) return -50;
  const ImagePaneSpec *desc = d->desc;
  d->pane = pane;
  OSStatus status = EmbedControlsFromNib(kImagingPluginName, desc->nibWindow, pane);
  // Panes 3M and 4M give up when the nib cannot be embedded. The simple panes go on and return the
  // failure at the end.
  if (status != 0 && desc->full) return status;
  WindowRef window = PDECoreGetRootWindowArgument(d->session);
  // Uses the pane's own window when the core has no root window to offer.
  if (!window && pane) window = GetControlOwner(pane);
  if (status == 0) {
    const KeyTable &keys = KeysOf(desc);
    // Filled over all rows in the first loop and applied in the second, so each record is handled
    // with the complete collection.
    CFMutableDictionaryRef hide = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    for (SInt32 i = 0; i < desc->rowCount; ++i) {
      const PaneRow &row = desc->rows[i];
      ControlRef control = FindControl(window, row.id);
      if (!control) continue;
      PDEControlData *record = &d->records[i];
      // The pane data is the handler's user data, so it must outlive the record's handlers.
      PDEControlDataInstallHandlers(record, control, OnChangedItem, d);
      // Radio groups, labels and buttons take no item list from the PPD here.
      if (row.kind == kPopb || row.kind == kCbox)
        PDECustomSetPPDItemsForControlArgument(row.key, row.kind, control, record->option, d->session);
      MyCreatePdeControlHideArray(record, keys.rows.data(), KeyCount(desc), hide);
    }
    for (SInt32 i = 0; i < desc->rowCount; ++i) MySetPdeControlHideArray(window, &d->records[i], hide);
    CFRelease(hide);
  }
  if (desc == &kPane2M) {
    // Each label follows its setting.
    for (const OwnKey &k : kKeys2M) {
      // Leaves "Smoothing" with label 1000 and "PrintDensity" with label 1002; each is shown only
      // while its record is enabled.
      if (k.label == 0) continue;
      ControlRef label = FindControl(window, k.label);
      SInt32 index = RowIndexOfId(desc, k.id);
      if (label && index >= 0) SetControlVisibility(label, d->records[index].enabled, false);
    }
  }
  if (status == 0 && desc->tabs) {
    ControlRef tab = FindControl(window, kImage4MTabControl);
    ControlRef first = FindControl(window, kImage4MFirstTab);
    ControlRef second = FindControl(window, kImage4MSecondTab);
    if (tab) {
      // Value 1 means the first tab and has to agree with the visibility set below, where only the
      // first page is shown.
      SetControl32BitValue(tab, 1);
      // A control's reference is 32 bits wide here; the pane data goes into a property.
      SetControlProperty(tab, kTabProperty, kTabPaneTag, sizeof d, &d);
      SetControlAction(tab, NewControlActionUPP(ImageMain4MTabAction));
      // ImageMain4MTabAction finds its window through this control, so the property is set only
      // when the page exists.
      if (second) SetControlProperty(tab, kTabProperty, kTabDataTag, sizeof second, &second);
    }
    if (first) SetControlVisibility(first, true, false);
    if (second) SetControlVisibility(second, false, false);
  }
  return status;
}

// Brings the panel's open windows and the core's alert forward again.
void BringPanelWindowsForward(PMPrintSession session, WindowRef *remembered) {
  ImagePluginContext *c = ImagePluginGetContextArgument(session);
  // Five places match the five possible calls to bring: quality dialog, profile manager, device
  // window, version window and alert.
  WindowRef shown[5] = {};
  int n = 0;
  auto bring = [&](WindowRef w) {
    // Skips windows that do not exist or are marked as being disposed of.
    if (!w || GetWRefCon(w) == kCoreWindowDisposingRefCon) return;
    ShowWindow(w);
    SelectWindow(w);
    shown[n++] = w;
  };
  // Each selected window ends up in front of those before it, so the order sets the stacking. The
  // profile manager is raised only along with an open quality dialog.
  if (c && c->qualityAdjustmentDialog && c->qualityAdjustmentDialog->window) {
    bring(c->qualityAdjustmentDialog->window);
    if (c->profileManageDialog) bring(c->profileManageDialog->window);
  }
  if (DeviceView *view = DeviceViewForSession(session, false)) {
    bring(view->window);
    bring(view->versionWindow);
  }
  // Raised after the panel's own windows, so the alert covers them.
  if (PDECoreContext *core = PDECoreGetContextArgument(session)) bring(core->alertWindow);
  // The remembered window is raised last unless it is the print dialog itself or was already
  // raised above.
  if (remembered && *remembered && *remembered != PDECoreGetRootWindowArgument(session)) {
    bool known = false;
    for (int i = 0; i < n; ++i) known = known || shown[i] == *remembered;
    if (!known) {
      ShowWindow(*remembered);
      SelectWindow(*remembered);
    }
  }
  // Cleared after one use, so that a window closed later is not selected through an old pointer.
  if (remembered) *remembered = nullptr;
}

// The event handlers know only the session, so the slots are found through the main pane data in
// the plug-in context. Null when there is no context or no pane data.
PaneSlots *SlotsOfSession(PMPrintSession session) {
  ImagePluginContext *c = ImagePluginGetContextArgument(session);
  ImageMainData *d = c ? D(c->mainData) : nullptr;
  return d ? d->desc->slots : nullptr;
}

OSStatus WindowExpandEventHandler(EventHandlerCallRef, EventRef event, void *userData) {
  auto session = static_cast<PMPrintSession>(userData);
  SInt32 slot = Slot(session);
  PaneSlots *s = SlotsOfSession(session);
  if (!event || GetEventClass(event) != kEventClassWindow || slot < 0 || !s) return eventNotHandledErr;
  UInt32 kind = GetEventKind(event);
  // Hiding stores the front window; showing uses it again, and only if the print dialog is then in
  // front. The other registered kinds are ignored.
  if (kind == kEventWindowHiding) {
    s->front[slot] = FrontWindow();
  } else if (kind == kEventWindowShown && FrontWindow() == PDECoreGetRootWindowArgument(session)) {
    BringPanelWindowsForward(session, &s->front[slot]);
  }
  return eventNotHandledErr;
}

OSStatus WindowActivatedEventHandler(EventHandlerCallRef, EventRef event, void *userData) {
  auto session = static_cast<PMPrintSession>(userData);
  // Passes null, because activation has no remembered window to restore.
  if (event && GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowActivated &&
      Slot(session) >= 0 && FrontWindow() == PDECoreGetRootWindowArgument(session))
    BringPanelWindowsForward(session, nullptr);
  return eventNotHandledErr;
}

// Declared early because OnOpen calls it.
OSStatus LoadData(void *data, CFMutableDictionaryRef dict, SInt32 kind);

OSStatus OnOpen(void *data, void *) {
  ImageMainData *d = D(data);
  SInt32 slot = d ? Slot(d->session) : -1;
  // Without a context index nothing is loaded or installed, yet the call reports success.
  if (slot < 0) return 0;
  WindowRef root = PDECoreGetRootWindowArgument(d->session);
  // Keeps a second OnOpen without an OnClose between them from installing the handlers twice.
  if (root && !d->expandHandler) {
    static const EventTypeSpec kExpand[] = {{kEventClassWindow, kEventWindowExpand},
                                            {kEventClassWindow, kEventWindowExpanded},
                                            {kEventClassWindow, kEventWindowShown},
                                            {kEventClassWindow, kEventWindowHiding},
                                            {kEventClassWindow, kEventWindowHidden}};
    static const EventTypeSpec kActivated[] = {{kEventClassWindow, kEventWindowActivated}};
    d->expandUPP = NewEventHandlerUPP(WindowExpandEventHandler);
    // The count 5 has to match the entries of kExpand. The user data is the session, not the pane,
    // so the slots are looked up afresh at each event.
    InstallWindowEventHandler(root, d->expandUPP, 5, kExpand, d->session, &d->expandHandler);
    d->activatedUPP = NewEventHandlerUPP(WindowActivatedEventHandler);
    InstallWindowEventHandler(root, d->activatedUPP, 1, kActivated, d->session, &d->activatedHandler);
  }
  LoadData(d, GetPPDDict(d->session), 1);
  // Set after loading, so SaveData does not read the controls before they hold the ticket's
  // values.
  d->desc->slots->opened[slot] = true;
  // Created only if the session does not have it yet, so opening again keeps the existing table.
  if (!PDECoreGetCSTHelpTablePtrArgument(d->session, true)) PDECoreCreateCSTHelpTableArgument(d->session, true);
  return 0;
}

OSStatus OnClose(void *data) {
  ImageMainData *d = D(data);
  if (!d) return 0;
  SInt32 slot = Slot(d->session);
  if (slot >= 0) d->desc->slots->opened[slot] = false;
  // Handlers are removed before their UPPs are disposed of, since a window event could still call
  // them. The fields are then cleared so the next OnOpen installs new ones.
  if (d->expandHandler) RemoveEventHandler(d->expandHandler);
  if (d->activatedHandler) RemoveEventHandler(d->activatedHandler);
  if (d->expandUPP) DisposeEventHandlerUPP(d->expandUPP);
  if (d->activatedUPP) DisposeEventHandlerUPP(d->activatedUPP);
  d->expandHandler = d->activatedHandler = nullptr;
  d->expandUPP = d->activatedUPP = nullptr;
  return 0;
}

void TakeValue(PDEControlData *record, CFDictionaryRef dict, CFStringRef key) {
  CFTypeRef value = dict ? CFDictionaryGetValue(dict, key) : nullptr;
  // A missing value, one that is not a string and an empty string all fall back to the default, so
  // no old choice stays in the record.
  if (!value || CFGetTypeID(value) != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(value)) == 0)
    PDEControlDataSetDefaultSetting(record);
  else
    PDEControlDataSetPPDValueString(record, static_cast<CFStringRef>(value));
}

OSStatus LoadData(void *data, CFMutableDictionaryRef dict, SInt32 kind) {
  ImageMainData *d = D(data);
  if (!d) return 0;
  const ImagePaneSpec *desc = d->desc;
  // The user list kind extends the profile pop-ups; no values are taken from dict for it.
  if (desc->full && kind == kPDEDictKindUserList) ExtendProfilePopups(d);
  if (kind == kPDEDictKindTicket) {
    // Mirrored rows take their values as well, so the records of "TextScreen" at 3206, 4006 and
    // 6006 all get the same string.
    for (SInt32 i = 0; i < desc->rowCount; ++i)
      if (desc->rows[i].key) TakeValue(&d->records[i], dict, desc->rows[i].key);
  }
  // Before embedding, only the records are filled; controls and ticket are left alone.
  if (PDECoreIsEmbededArgument(d->session)) {
    for (SInt32 i = 0; i < desc->rowCount; ++i) {
      // Mirrored rows stop at their records here. Several share one keyword, so each would write
      // the same ticket entry in turn.
      if (desc->full && !Acts(desc, desc->rows[i])) continue;
      PDEControlDataUpdateControl(&d->records[i]);
      UpdateTicketWithPDEControl(d->session, &d->records[i]);
    }
  }
  return 0;
}

OSStatus SaveData(void *data, CFMutableDictionaryRef dict, SInt32 kind) {
  ImageMainData *d = D(data);
  if (!d || !dict) return 0;
  const ImagePaneSpec *desc = d->desc;
  SInt32 slot = Slot(d->session);
  // While the pane is open the controls hold the latest choice, so it is copied into the records
  // before they are written out. A closed pane saves its records as they are.
  if (slot >= 0 && desc->slots->opened[slot])
    for (SInt32 i = 0; i < desc->rowCount; ++i)
      if (!desc->full || Acts(desc, desc->rows[i])) PDEControlDataUpdateSetting(&d->records[i]);
  // Panes 3M and 4M write only to the ticket; the simple panes write to the dictionary whatever
  // the kind.
  if (desc->full && kind != kPDEDictKindTicket) return 0;
  // All keys are removed first, so a disabled setting leaves no old value: with "TonerSave"
  // disabled, the saved dictionary has no such key.
  for (SInt32 i = 0; i < desc->rowCount; ++i)
    if (Acts(desc, desc->rows[i])) CFDictionaryRemoveValue(dict, desc->rows[i].key);
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    if (!Acts(desc, desc->rows[i]) || !d->records[i].enabled) continue;
    CFStringRef value = PDEControlDataGetPPDValueString(&d->records[i]);
    if (!value) continue;
    // The dictionary gets its own copy, so it does not depend on how long the record keeps its
    // string.
    CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, value);
    CFDictionarySetValue(dict, desc->rows[i].key, copy);
    CFRelease(copy);
  }
  return 0;
}

void OnReset(void *data) {
  ImageMainData *d = D(data);
  if (!d) return;
  const ImagePaneSpec *desc = d->desc;
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    if (desc->full && !Acts(desc, desc->rows[i])) continue;
    // The record must take the default first, since the control and then the ticket are set from
    // it.
    PDEControlDataSetDefaultSetting(&d->records[i]);
    PDEControlDataUpdateControl(&d->records[i]);
    UpdateTicketWithPDEControl(d->session, &d->records[i]);
  }
}

// The caller takes over the reference to the title. Without pane data, *title is left untouched.
OSStatus GetTitle(void *data, CFStringRef *title) {
  ImageMainData *d = D(data);
  if (!d || !title) return 0;
  *title = CopyLocalized(d->desc->title);
  return 0;
}

// One summary row for the control, when its record is enabled and both texts exist.
void AppendSummaryRow(ImageMainData *d, SInt32 index, CFStringRef titleKey, CFMutableArrayRef titles,
                      CFMutableArrayRef values) {
  const PaneRow &row = d->desc->rows[index];
  if (!row.key || !d->records[index].enabled) return;
  CFStringRef choice = nullptr;
  // The ticket's choice is shown, not the record's, and a setting missing from the ticket gives no
  // row. The string is not released here.
  if (PDECustomGetJobTicketPPDDict(d->session, row.key, &choice) != 0 || !choice) return;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  // Turns the choice into its display name, which is itself looked up as a localization key below.
  // The alias is owned here and released at the end.
  CFStringRef alias = ppd ? PDECustomGetPPDAliasItem(row.key, choice, ppd, d->session) : nullptr;
  FreePPDReference();
  if (!alias) return;
  CFStringRef title = CopyLocalized(titleKey);
  CFStringRef value = CopyLocalized(alias);
  // Both texts are added or neither is, which keeps the two arrays the same length.
  if (title && value) {
    CFArrayAppendValue(titles, title);
    CFArrayAppendValue(values, value);
  }
  if (title) CFRelease(title);
  if (value) CFRelease(value);
  CFRelease(alias);
}

OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values) {
  ImageMainData *d = D(data);
  if (!d || !titles || !values) return 0;
  const ImagePaneSpec *desc = d->desc;
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const PaneRow &row = desc->rows[i];
    for (SInt32 s = 0; s < desc->summaryCount; ++s)
      if (desc->summary[s].id == row.id) AppendSummaryRow(d, i, desc->summary[s].title, titles, values);
    // The quality dialog's own lines are inserted where its button stands among the rows, not at
    // the end.
    if (desc->tabs && row.id == desc->qualityButton && d->records[i].enabled) {
      ImagePluginContext *c = ImagePluginGetContextArgument(d->session);
      if (c && c->qualityAdjustmentDialog) CoreDialogGetSummary(c->qualityAdjustmentDialog, titles, values, 0);
    }
  }
  return 0;
}

OSStatus OnUpdate(void *data, SInt32 reason) {
  ImageMainData *d = D(data);
  if (!d) return 0;
  SInt32 slot = Slot(d->session);
  PDECoreContext *core = PDECoreGetContextArgument(d->session);
  // Neither the slot arrays nor the hint controls can be reached without these, so the update is
  // skipped and reported as successful.
  if (slot < 0 || !core) return 0;
  const ImagePaneSpec *desc = d->desc;
  PaneSlots *s = desc->slots;
  const KeyTable &keys = KeysOf(desc);
  WindowRef window = PDECoreGetRootWindowArgument(d->session);
  CSTHintArea hint = {CFSTR("Main"), core->coreControls[kCoreCtlHintIcon], core->coreControls[kCoreCtlHintText]};
  UpdateSupportPageSizeArgument(d->session);
  // Null working rows mean this is the first update of this pane in this print dialog, so the
  // lists are built now and kept until DeleteData.
  bool first = s->working[slot] == nullptr;
  if (first) {
    s->constraints[slot] =
        CreateUIConstrainstPPDListForEveryUserPaneArgument(keys.rows.data(), &s->constraintCount[slot], d->session);
    auto *rows = static_cast<ControlTableRow *>(calloc(static_cast<size_t>(desc->rowCount), sizeof(ControlTableRow)));
    // Each row gives its record as a byte offset into ImageMainData, so the records must stay one
    // plain array. Row 2 gets the array's offset plus 2 x sizeof(PDEControlData).
    for (SInt32 i = 0; rows && i < desc->rowCount; ++i)
      rows[i] = {desc->rows[i].id, static_cast<SInt32>(offsetof(ImageMainData, records) + sizeof(PDEControlData) * i),
                 desc->rows[i].kind, desc->rows[i].key, -1, d->records[i].option};
    s->working[slot] = rows;
  }
  ControlTableRow *rows = s->working[slot];
  SInt32 status = 0;
  // A failed allocation leaves rows null; all the constraint passes are then skipped and status
  // stays 0.
  if (rows) {
    // The compiled rules are just an end marker, so the rules come from the later passes: the two
    // help tables first, then the PPD's constraints.
    UpdateUIConstraintsSOLIDArgument(rows, desc->rowCount, kEndRule, keys.rows.data(), KeyCount(desc), window,
                                     d->session, &hint);
    if (PDECoreGetCSTHelpTablePtrArgument(d->session, true))
      status = UpdateUIConstraintsPLISTArgument(rows, desc->rowCount, keys.rows.data(), KeyCount(desc), window,
                                                d->session, &hint, true);
    // Runs only if the first table reported nothing, so status keeps the first failure. The PPD
    // pass below does not change it.
    if (status == 0 && PDECoreGetCSTHelpTablePtrArgument(d->session, false))
      status = UpdateUIConstraintsPLISTArgument(rows, desc->rowCount, keys.rows.data(), KeyCount(desc), window,
                                                d->session, &hint, false);
    if (s->constraints[slot])
      UpdateUIConstraintsPPDArgument(rows, desc->rowCount, s->constraints[slot], s->constraintCount[slot],
                                     keys.rows.data(), KeyCount(desc), window, d->session);
  }
  ImagePluginContext *c = ImagePluginGetContextArgument(d->session);
  // Follows the constraint passes, so the picture is chosen from the ticket as they leave it.
  if (c) ImageDetailViewUpdateArgument(&c->detailView, d->session);
  if (desc->tabs)
    if (ControlRef tab = FindControl(window, kImage4MTabControl)) Draw1Control(tab);
  // Records come from the plug-in context and rows from desc, so index i fits both only when
  // mainData belongs to this pane.
  ImageMainData *current = c ? D(c->mainData) : nullptr;
  for (SInt32 i = 0; current && i < desc->rowCount; ++i) {
    const PaneRow &row = desc->rows[i];
    PDEControlData *record = &current->records[i];
    if (!row.key || !record->enabled || (row.kind != kCbox && row.kind != kPopb && row.kind != kRgrp)) continue;
    CFStringRef value = nullptr;
    // A missing or empty ticket value leaves the record's present value alone.
    if (PDECustomGetJobTicketPPDDict(d->session, row.key, &value) == 0 && value && CFStringGetLength(value) > 0)
      PDEControlDataSetPPDValueString(record, value);
  }
  // Skipped on the update that builds the working rows.
  if (desc->full && !first) ImagePluginSalvageJobTicketValueArgument(d->session);
  // A rule failure stops the job only just before printing or once printing has begun. At other
  // times it is dropped and the call returns 0, so the user can go on changing settings.
  if (status != 0 && (reason == kPDEUpdateBeforePrint || PDECoreIsPrintedArgument(d->session))) {
    PDECoreSendCancelEventToWindow(d->session);
    return status;
  }
  return 0;
}

// Runs the quality-adjustment dialog; a cancelled one leaves the ticket's
// strings as they were before it ran.
void RunQualityAdjustment(ImageMainData *d) {
  ImagePluginContext *c = ImagePluginGetContextArgument(d->session);
  if (!c || !c->qualityAdjustmentDialog) return;
  CFMutableDictionaryRef ticket = GetPPDDict(d->session);
  // A snapshot taken before the dialog can write to the ticket. It shares the values but has its
  // own set of keys.
  CFDictionaryRef before = ticket ? CFDictionaryCreateCopy(kCFAllocatorDefault, ticket) : nullptr;
  CoreDialogOpenArgument(c->qualityAdjustmentDialog, 0, nullptr, d->session);
  // Every end state except OK counts as a cancel. Without a ticket there is no snapshot and
  // nothing to restore.
  if (c->qualityAdjustmentDialog->endState != kCoreDialogEndOK && before && ticket)
    CFDictionaryMapToDictionary(before, ticket);
  if (before) CFRelease(before);
  // Done after a cancel too, because the profile store may have changed while the dialog was open.
  ExtendProfilePopups(d);
}

OSStatus OnChangedItem(void *userData, WindowRef, PDEControlData *record, EventRef, SInt32) {
  ImageMainData *d = D(userData);
  if (!d || !record || !record->control) return 0;
  const ImagePaneSpec *desc = d->desc;
  // Panes 3M and 4M no longer change the ticket once the job is printed; the simple panes have no
  // such check.
  if (desc->full && PDECoreIsPrintedArgument(d->session)) return 0;
  // The record's place in the array is its row: &d->records[3] gives 3. The record must therefore
  // come from this pane's array; the range test catches only results outside the table.
  SInt32 index = static_cast<SInt32>(record - d->records);
  if (index < 0 || index >= desc->rowCount) return 0;
  const PaneRow &row = desc->rows[index];
  // The dialog works on the ticket itself, so no keyword is written here; the record is refreshed
  // and the core is asked to update.
  if (desc->qualityButton != 0 && row.id == desc->qualityButton) {
    RunQualityAdjustment(d);
    PDEControlDataUpdateSetting(record);
    PDECoreUpdateArgument(kPDEUpdateCoreControl, d->session);
    return 0;
  }
  // Mirrored rows, labels and "ColorModel" end here without touching the ticket.
  bool handled = false;
  for (SInt32 i = 0; i < desc->handledCount; ++i) handled = handled || desc->handled[i] == row.id;
  if (!handled) return 0;
  // The handled lists contain only check boxes and pop-ups, so these two branches cover them.
  if (row.kind == kCbox)
    PDECustomSetJobTicketWithCheckboxArgument(row.key, record->control, record->option, d->session);
  else if (row.kind == kPopb)
    PDECustomSetJobTicketWithPopupButtonArgument(row.key, record->control, record->option, d->session);
  PDEControlDataUpdateSetting(record);
  // Comes last, so the update that follows sees the new choice in both the ticket and the record.
  PDECoreUpdateArgument(kPDEUpdateCoreControl, d->session);
  return 0;
}

// The four tables: CreateData and DeleteData in slots 0 and 1.
#define PANE_TABLE(desc)                                                                                     \
  {[](void **out, PMPrintSession session) { return CreateData(&desc, out, session); },                      \
   DeleteData,                                                                                               \
   OnEmbed,                                                                                                  \
   OnOpen,                                                                                                   \
   OnClose,                                                                                                  \
   OnUpdate,                                                                                                 \
   nullptr,                                                                                                  \
   OnReset,                                                                                                  \
   nullptr,                                                                                                  \
   SaveData,                                                                                                 \
   LoadData,                                                                                                 \
   GetTitle,                                                                                                 \
   GetSummary,                                                                                               \
   nullptr}

// The CreateData callback has no argument for the pane, so each table gets its own small lambda
// that supplies the spec. The other callbacks are shared and find it through the desc field that
// CreateData stores.
const PanelCallbackTable kImageMain1MPVTable = PANE_TABLE(kPane1MP);
const PanelCallbackTable kImageMain2MVTable = PANE_TABLE(kPane2M);
const PanelCallbackTable kImageMain3MVTable = PANE_TABLE(kPane3M);
const PanelCallbackTable kImageMain4MVTable = PANE_TABLE(kPane4M);

#undef PANE_TABLE

}  // namespace

extern "C" {

// The tables are static constants, so the host may keep these pointers and must not free them.
const PanelCallbackTable *ImageMain1MPQueryInterface(void) { return &kImageMain1MPVTable; }
const PanelCallbackTable *ImageMain2MQueryInterface(void) { return &kImageMain2MVTable; }
const PanelCallbackTable *ImageMain3MQueryInterface(void) { return &kImageMain3MVTable; }
const PanelCallbackTable *ImageMain4MQueryInterface(void) { return &kImageMain4MVTable; }

void ImageMain4MTabAction(ControlRef tab, ControlPartCode part) {
  // Parts 1 and 2 are the two tabs; a click elsewhere leaves the pages as they are.
  if (!tab || (part != 1 && part != 2)) return;
  ImageMainData *d = nullptr;
  ControlRef stored = nullptr;
  // A missing property leaves its variable null. The window then comes from the tab control
  // itself, and the tabs still switch.
  GetControlProperty(tab, kTabProperty, kTabPaneTag, sizeof d, nullptr, &d);
  GetControlProperty(tab, kTabProperty, kTabDataTag, sizeof stored, nullptr, &stored);
  WindowRef window = stored ? GetControlOwner(stored) : GetControlOwner(tab);
  ControlRef control = FindControl(window, kImage4MTabControl);
  if (!control) control = tab;
  Draw1Control(control);
  DisableControl(control);
  EnableControl(control);
  // The part number becomes the tab's value, so part 2 selects tab 2, hides the first page and
  // shows the second.
  SetControl32BitValue(control, part);
  Draw1Control(control);
  ControlRef first = FindControl(window, kImage4MFirstTab);
  ControlRef second = FindControl(window, kImage4MSecondTab);
  // The last argument, true, redraws at once, unlike in OnEmbed, where the pages are set up
  // without drawing.
  if (first) SetControlVisibility(first, part == 1, true);
  if (second) SetControlVisibility(second, part == 2, true);
  // Asks for a core update after the switch; without the stored pane pointer there is no session
  // to send it to.
  if (d) PDECoreUpdateArgument(kPDEUpdateCoreControl, d->session);
}

// Points into the pane's own array, so it must not be kept past DeleteData. Null for an id that
// the pane does not have.
PDEControlData *ImageMainGetRecord(ImageMainData *d, SInt32 controlID) {
  if (!d) return nullptr;
  SInt32 index = RowIndexOfId(d->desc, controlID);
  return index >= 0 ? &d->records[index] : nullptr;
}

Boolean ImageMainGetConstraintsArgument(PMPrintSession session, PPDUIConstraint **list, SInt32 *count,
                                        const _KEYTABLE_UICST_PPD **keys, SInt32 *keyCount) {
  SInt32 slot = Slot(session);
  // Every false return leaves the caller's variables untouched.
  if (slot < 0) return false;
  // Pane 3M's when it has built its list in this print dialog, else 4M's.
  const ImagePaneSpec *desc = g3M.working[slot] ? &kPane3M : g4M.working[slot] ? &kPane4M : nullptr;
  if (!desc) return false;
  // Each output is optional. The list is still owned by the slot and ends with DeleteData, while
  // the key table is static.
  if (list) *list = desc->slots->constraints[slot];
  if (count) *count = desc->slots->constraintCount[slot];
  if (keys) *keys = KeysOf(desc).rows.data();
  // Leaves out the end row, as the constraint calls in OnUpdate do.
  if (keyCount) *keyCount = KeyCount(desc);
  return true;
}

}  // extern "C"
