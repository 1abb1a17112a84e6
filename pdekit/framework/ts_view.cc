// Panes, sub-windows and the detail view of the 64-bit framework: control
// tables bound to the ticket, the Sp services, and the show cycle of a
// sub-window.
#include <cstring>
#include <map>
#include <string>

#include "cf_ref.h"
#include "framework/ts_framework.h"
#include "framework/ts_functions.h"
#include "framework/ts_internal.h"
#include "ruleeval/rule_eval.h"
#include "rules/rule_tables.h"
#include "store/store.h"
#include "strict.h"

namespace {

using namespace appkit;

// Four-character codes of the kinds that carry a value. ReadRow and WriteRow leave a row of
// another kind untouched.
constexpr OSType kCheckBox = 'cbox', kPopUp = 'popb', kRadioGroup = 'rgrp', kEditText = 'eutx';

using tsfw::NewString;

// Gives the first row with the ID, in table order, and null for a missing table. When two rows
// share an ID, only the earlier one is reached this way.
TSControlData *RowOf(TSControlTableRef table, int id) {
  if (!table) return nullptr;
  for (auto &row : table->rows)
    if (row->controlID == id) return row.get();
  return nullptr;
}

}  // namespace

namespace tsfw {

// The control into the record.
void ReadRow(TSControlData *row) {
  PDEControlData &d = row->data;
  switch (row->kind) {
    case kCheckBox:
      if (auto *b = dynamic_cast<Button *>(row->control)) d.value = b->State() == kStateOn ? 1 : 0;
      break;
    case kPopUp:
      // The record counts choices from 1 and the control from 0: index 2 is kept as 3, and an
      // index of -1 becomes 0. WriteRow subtracts the 1 again.
      if (auto *p = dynamic_cast<PopUpButton *>(row->control)) d.value = p->IndexOfSelectedItem() + 1;
      break;
    case kRadioGroup:
      if (auto *m = dynamic_cast<Matrix *>(row->control)) d.value = m->SelectedRow() + 1;
      break;
    case kEditText:
      if (auto *f = dynamic_cast<TextField *>(row->control)) {
        std::string text = f->StringValue();
        CFStringRef s = NewString(text);
        // The record's mutable string is made on first need and then reused, so later reads
        // replace its content and not the object.
        if (!d.text) d.text = CFStringCreateMutable(kCFAllocatorDefault, 0);
        CFStringReplaceAll(d.text, s ? s : CFSTR(""));
        if (s) CFRelease(s);
        // The field may be a masked one, so the local copy of what was typed is wiped before it
        // goes out of scope.
        WipeString(&text);
      }
      break;
    default:
      break;
  }
}

// The record into the control.
void WriteRow(TSControlData *row) {
  const PDEControlData &d = row->data;
  switch (row->kind) {
    case kCheckBox:
      if (auto *b = dynamic_cast<Button *>(row->control)) b->SetState(d.value ? kStateOn : kStateOff);
      break;
    case kPopUp:
      if (auto *p = dynamic_cast<PopUpButton *>(row->control)) p->SelectItemAtIndex(d.value - 1);
      break;
    case kRadioGroup:
      if (auto *m = dynamic_cast<Matrix *>(row->control)) m->SelectCellAtRow(d.value - 1);
      break;
    case kEditText:
      if (auto *f = dynamic_cast<TextField *>(row->control)) {
        std::string text = tessaro::ToUTF8(d.text);
        f->SetStringValue(text);
        WipeString(&text);
      }
      break;
    default:
      break;
  }
}

}  // namespace tsfw

namespace {

using tsfw::ReadRow;
using tsfw::WriteRow;

// A pop-up bound to a PPD option shows the option's choices.
void FillPopUp(TSControlData *row) {
  // A row without an option keeps the items its menu already has.
  auto *p = dynamic_cast<PopUpButton *>(row->control);
  if (!p || !row->data.option) return;
  p->RemoveAllItems();
  for (SInt32 i = 0; i < PPDUIOptionGetItemCount(row->data.option); ++i) {
    CFStringRef key = PPDUIOptionIndexToKey(row->data.option, i);
    // A separator takes up a menu place like any other item, so menu index and option index stay
    // equal. With the keys A, --Separator--, B, the last is at index 2 in both and its record
    // value is 3. ApplyRules relies on this when it uses an option index to dim a menu item.
    if (key && CFStringCompare(key, CFSTR("--Separator--"), 0) == kCFCompareEqualTo) {
      p->AddSeparator();
      continue;
    }
    p->AddItem(tessaro::ToUTF8(PPDUIOptionIndexToAlias(row->data.option, i)));
  }
}

}  // namespace

// ---- TSView -----------------------------------------------------------------------------

TSView::TSView() = default;

// Only what the view retained is released; the session and the bundle are borrowed.
TSView::~TSView() {
  if (dialogDict_) CFRelease(dialogDict_);
  if (kind_) CFRelease(kind_);
  if (variant_) CFRelease(variant_);
}

// Ownership moves to the view and the caller's pointer is left empty.
bool TSView::AdoptWindow(std::unique_ptr<appkit::Window> &window) {
  window_ = std::move(window);
  return true;
}

// Each new string is retained before the old one is released, so attaching again with the same
// string does not destroy it in between. Session and bundle are stored without a retain and have
// to outlive their use by the view.
void TSView::Attach(TSSessionRef session, CFBundleRef bundle, CFStringRef kind, CFStringRef variant, int type) {
  session_ = session;
  bundle_ = bundle;
  if (kind) CFRetain(kind);
  if (kind_) CFRelease(kind_);
  kind_ = kind;
  if (variant) CFRetain(variant);
  if (variant_) CFRelease(variant_);
  variant_ = variant;
  paneType_ = type;
}

TSControlTableRef TSView::SpInitControls(const CTLTableEntry *table) { return SpInitControls(table, 0, 0); }

// Builds one row per table entry up to the entry with ID 0, then installs the table and brings the
// controls into line with it. The returned table belongs to the view and is destroyed when a later
// call replaces it.
TSControlTableRef TSView::SpInitControls(const CTLTableEntry *table, int enterKeyID, int escKeyID) {
  auto t = std::make_unique<TSControlTable>();
  t->session = session_;
  t->owner = this;
  ppd_file_t *ppd = nullptr;
  if (session_) GetPPDReference(session_, &ppd);
  // Borrowed from the view: the dictionary, and the entries taken out of it below, last until
  // SpGetDialogDictOfPlist next replaces it.
  CFDictionaryRef settings = SpGetDialogDictOfPlist();
  for (const CTLTableEntry *e = table; e && e->controlID != 0; ++e) {
    auto row = std::make_unique<TSControlData>();
    // The record starts as zero bytes, so a pointer nobody sets reads as null in the later tests
    // of option and text.
    std::memset(&row->data, 0, sizeof row->data);
    row->controlID = e->controlID;
    row->control = e->control;
    row->kind = e->kind;
    row->key = e->key;
    CFDictionaryRef entry = nullptr;
    if (settings && e->key) {
      CFTypeRef v = CFDictionaryGetValue(settings, e->key);
      if (v && CFGetTypeID(v) == CFDictionaryGetTypeID()) entry = static_cast<CFDictionaryRef>(v);
    }
    // Only the four value kinds are given their key and the PPD. Other rows, such as plain
    // buttons, are initialized with neither.
    bool bound = e->kind == kCheckBox || e->kind == kPopUp || e->kind == kRadioGroup || e->kind == kEditText;
    // Every secret (an enciphered key of the model) is typed into a masked field.
    if (e->kind == kEditText && e->key && session_ && PDECoreIsEncryptionTargetArgument(e->key, session_) &&
        e->control && !dynamic_cast<SecureTextField *>(e->control))
      TSStrictViolation("SpInitControls", "a secret bound to a text field that is not secure");
    PDEControlDataInitialize(&row->data, e->kind, bound ? e->key : nullptr, bound ? ppd : nullptr, entry, session_);
    // Has to come after the initialization, which supplies the option, and before WriteControls,
    // which selects by index among the items filled in here.
    if (e->kind == kPopUp) FillPopUp(row.get());
    TSControlData *raw = row.get();
    if (auto *c = dynamic_cast<Control *>(e->control)) {
      // Two rows may share an ID (a check box and its icon): the first control acts.
      if (!c->HasAction()) {
        // The action captures the ID and not the row, so after a second initialization it finds
        // the row of the new table. It also captures the view, which must still exist when the
        // control acts.
        int id = e->controlID;
        c->SetAction([this, id](Control *sender) { ControlActed(sender, id); });
      }
      if (!raw->data.enabled) c->SetEnabled(false);
      if (auto *b = dynamic_cast<Button *>(c)) {
        // An ID of 0 means that no button gets the key, which is what the short overload asks for.
        if (enterKeyID && e->controlID == enterKeyID) b->SetKeyEquivalent("\r");
        if (escKeyID && e->controlID == escKeyID) b->SetKeyEquivalent("\x1b");
      }
    }
    t->rows.push_back(std::move(row));
  }
  okID_ = enterKeyID;
  cancelID_ = escKeyID;
  // The table is installed first because the three calls below work on it. WriteControls must
  // precede ApplyRules: the rules begin by reading the controls back, and would otherwise replace
  // the initial record values with whatever the controls held when loaded.
  table_ = std::move(t);
  WriteControls();
  ApplyHideList();
  ApplyRules();
  return table_.get();
}

// The acting control's row is read and the rules applied before the event hook runs, so the hook
// sees values the rules have already adjusted. The three update hooks run only when it sets
// doUpdate.
void TSView::ControlActed(Control *control, int controlID) {
  if (TSControlData *row = RowOf(table_.get(), controlID)) ReadRow(row);
  ApplyRules();
  char doUpdate = 0;
  CMActEvent(control, controlID, &doUpdate);
  if (doUpdate) {
    CMPreUIUpdate();
    // The cast keeps the code in the range 0 to 255 where char is signed; the byte 200 would
    // otherwise arrive as -56.
    CMUIUpdate(static_cast<unsigned char>(doUpdate));
    CMPostUIUpdate();
  }
}

namespace {

// An empty key finds nothing, so an unused place in a rule never matches a row.
TSControlData *RowOfKey(TSControlTableRef table, const char *key) {
  if (!table || !key || !*key) return nullptr;
  for (auto &row : table->rows)
    if (row->key && tessaro::ToUTF8(row->key) == key) return row.get();
  return nullptr;
}

// A missing value equals no text, not even an empty one.
bool SameText(CFStringRef value, const char *text) { return value && tessaro::ToUTF8(value) == text; }

// A condition of a compiled rule. With a value it compares the view's
// control of that key (a check box 0 or 1, a pop-up or radio group its
// 1-based item); without one (-1) it compares text: the control's choice
// while the view has it, else the ticket's value.
bool Holds(TSControlTableRef table, TSSessionRef session, const CSTFeature &f) {
  if (!*f.FeatureName) return true;  // an empty place of a fixed-size list
  // Only equal and not-equal can hold; a condition with another operator is false.
  if (f.wNextOp != IDENT_EQU && f.wNextOp != IDENT_NEQU) return false;
  TSControlData *row = RowOfKey(table, f.FeatureName);
  bool equal;
  if (f.FeatureValue != -1) {
    // A numeric condition on a key the view lacks is false for not-equal too, because this returns
    // before the inversion at the end.
    if (!row) return false;
    equal = row->data.value == f.FeatureValue;
  } else if (row && row->data.option) {
    equal = SameText(PDEControlDataGetPPDValueString(&row->data), f.FeatureItem);
  } else {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, f.FeatureName, kCFStringEncodingUTF8);
    CFStringRef value = nullptr;
    // A missing key, a missing session or a failed lookup leaves no value. Equality is then false,
    // so a not-equal condition holds.
    if (!key || !session || PDECustomGetJobTicketPPDDict(session, key, &value) != 0) value = nullptr;
    equal = SameText(value, f.FeatureItem);
    if (key) CFRelease(key);
  }
  return f.wNextOp == IDENT_NEQU ? !equal : equal;
}

// Evaluates each condition into an array of results, which the rule's expression then combines. A
// rule without conditions does not hold, so it changes nothing.
bool RuleHolds(TSControlTableRef table, TSSessionRef session, const CSTRule &rule) {
  if (rule.NumCondition <= 0 || !rule.conditions) return false;
  // The cap matches the size of the results array; conditions past the first hundred are not
  // evaluated.
  const SInt32 n = rule.NumCondition > 100 ? 100 : rule.NumCondition;
  Boolean results[100] = {};
  for (SInt32 i = 0; i < n; ++i) results[i] = Holds(table, session, rule.conditions[i]);
  // Several conditions are joined by the rule's expression; without one all must hold.
  if (rule.expression && rule.expression[0] != IDENT_NONE) return CSTEvaluateExpression(rule.expression, -1, results);
  for (SInt32 i = 0; i < n; ++i)
    if (!results[i]) return false;
  return true;
}

// Item i (0-based) of a pop-up or radio group.
bool ItemEnabled(View *control, int i) {
  // Separators and hidden items count as not enabled, so the search for a replacement choice in
  // ApplyRules passes over them.
  if (auto *p = dynamic_cast<PopUpButton *>(control)) {
    const MenuItem *item = p->ItemAtIndex(i);
    return item && item->enabled && !item->separator && !item->hidden;
  }
  if (auto *m = dynamic_cast<Matrix *>(control)) return i >= 0 && i < m->NumberOfRows() && m->IsCellEnabled(i);
  return false;
}

void SetItemEnabled(View *control, int i, bool enabled) {
  if (auto *p = dynamic_cast<PopUpButton *>(control)) {
    if (MenuItem *item = p->ItemAtIndex(i)) item->enabled = enabled;
  } else if (auto *m = dynamic_cast<Matrix *>(control)) {
    if (i >= 0 && i < m->NumberOfRows()) m->SetCellEnabled(i, enabled);
  }
}

// Other kinds of control have 0 choices, so loops over the choices do nothing for them.
int ChoiceCount(View *control) {
  if (auto *p = dynamic_cast<PopUpButton *>(control)) return p->NumberOfItems();
  if (auto *m = dynamic_cast<Matrix *>(control)) return m->NumberOfRows();
  return 0;
}

}  // namespace

// The count is 0 whenever the result is null, so callers may loop on it without a further test.
// The comparison with this keeps the main pane from asking itself a second time.
const _KEYTABLE_UICST_PPD *TSView::KeyTable(int *count) {
  int n = 0;
  const _KEYTABLE_UICST_PPD *rows = CMPPDKeyTable(&n);
  // A dialog has none of its own: the main pane's names every dialog's controls.
  if (!rows && plugin_)
    if (TSView *pane = plugin_->MainPane(); pane && pane != this) rows = pane->CMPPDKeyTable(&n);
  if (count) *count = rows ? n : 0;
  return rows;
}

// Calls act for every view whose tag is listed as related to the control. The search is in this
// view's own window even when the table came from the main pane, and tags that window lacks are
// skipped.
void TSView::ForRelated(int controlID, const std::function<void(View *)> &act) {
  int n = 0;
  const _KEYTABLE_UICST_PPD *rows = KeyTable(&n);
  if (!rows || !window_) return;
  // The table ends at the count or at the first empty keyword, whichever comes first. The related
  // IDs likewise end at their count, at the array limit or at a 0.
  for (int i = 0; i < n && rows[i].keyword[0]; ++i) {
    if (rows[i].controlID != controlID || !rows[i].related) continue;
    const _ST_RELATED_ID *related = rows[i].related;
    for (SInt32 j = 0; j < related->count && j < kRelatedIDMax && related->ids[j]; ++j)
      if (View *v = window_->ContentView()->ViewWithTag(related->ids[j])) act(v);
  }
}

// Changes only the controls and not the record's enabled flag, which ApplyRules uses to enable
// them again on its next pass.
void TSView::Disable(TSControlData *row) {
  if (auto *c = dynamic_cast<Control *>(row->control)) c->SetEnabled(false);
  // Labels and companions of the control follow it.
  ForRelated(row->controlID, [](View *v) {
    if (auto *c = dynamic_cast<Control *>(v)) c->SetEnabled(false);
  });
}

// Looks at the flag of the model and not at the state of the control, so a control that a rule has
// dimmed stays visible.
void TSView::ApplyHideList() {
  if (!table_) return;
  for (auto &row : table_->rows) {
    if (row->data.enabled || !row->control) continue;
    // A control the model does not enable is not shown, nor what relates to it.
    row->control->SetHidden(true);
    ForRelated(row->controlID, [](View *v) { v->SetHidden(true); });
  }
}

// Runs the whole rule table once, in order, from a freshly reset state. Conditions read the
// records, so a rule sees what earlier rules changed: if one sets a check box to 1, a later rule
// that asks for 1 holds in the same pass, while one placed before it notices only on the next
// call.
void TSView::ApplyRules() {
  TSControlTableRef t = table_.get();
  const CSTRule *rules = static_cast<const CSTRule *>(CMCstTableSOLID());
  if (!t || !rules) return;
  ReadControls();
  // Everything the model enables starts enabled, every item too; the rules dim from there.
  for (auto &row : t->rows) {
    if (auto *c = dynamic_cast<Control *>(row->control)) c->SetEnabled(row->data.enabled);
    ForRelated(row->controlID, [](View *v) {
      if (auto *c = dynamic_cast<Control *>(v)) c->SetEnabled(true);
    });
    if (row->kind == kPopUp || row->kind == kRadioGroup)
      for (int i = 0; i < ChoiceCount(row->control); ++i) SetItemEnabled(row->control, i, true);
  }
  // A second loop, because the first enables related views without regard to the other rows. A
  // label shared by an enabled and a disabled row would otherwise depend on their order; this way
  // disabling wins.
  for (auto &row : t->rows)
    if (!row->data.enabled) Disable(row.get());
  // The table has no count; the entry with this instruction ends it.
  for (const CSTRule *rule = rules; rule->instruction != MAIN_OPERATOR_MIN; ++rule) {
    if (rule->instruction != M_OPE_VRCHG && rule->instruction != M_OPE_DPICO) continue;
    TSControlData *object = RowOfKey(t, rule->Object.FeatureName);
    if (!object || !RuleHolds(t, session_, *rule)) continue;
    if (rule->instruction == M_OPE_DPICO) {
      // One item of the object's list is not to be chosen.
      if (!object->data.option || rule->Change.FeatureValue != -1) continue;
      CFStringRef item = CFStringCreateWithCString(kCFAllocatorDefault, rule->Change.FeatureItem, kCFStringEncodingUTF8);
      // An item the option does not know gives a negative index, and the rule then dims and moves
      // nothing.
      SInt32 index = item ? PPDUIOptionKeyToIndex(object->data.option, item) : -1;
      if (index >= 0) SetItemEnabled(object->control, index, false);
      CFStringRef ticketChoice = nullptr;
      if (object->key && session_ && PDECustomGetJobTicketPPDDict(session_, object->key, &ticketChoice) != 0)
        ticketChoice = nullptr;
      // The ticket may hold the refused item while the control shows another, so both are checked
      // and either one causes the move.
      bool inTicket = item && ticketChoice && CFStringCompare(ticketChoice, item, 0) == kCFCompareEqualTo;
      if (index >= 0 && (inTicket || object->data.value == index + 1)) {
        // Off the refused item: the first one that may be chosen.
        for (int i = 0; i < ChoiceCount(object->control); ++i) {
          if (!ItemEnabled(object->control, i)) continue;
          object->data.value = i + 1;
          WriteRow(object);
          // The ticket is corrected here only if it held the refused item. Otherwise the new
          // choice stays in the record and control until something writes it out.
          if (inTicket && object->key && PDEControlDataGetPPDValueString(&object->data))
            PDECustomSetJobTicketPPDDict(session_, object->key, PDEControlDataGetPPDValueString(&object->data));
          break;
        }
      }
      if (item) CFRelease(item);
      continue;
    }
    // A change without an item changes no value.
    if (rule->Change.wNextOp != IDENT_NONE && *rule->Change.FeatureItem) {
      // A check box, or a row without an option, takes the number of the change; a row bound to an
      // option takes its item by key.
      if (object->kind == kCheckBox || !object->data.option) {
        object->data.value = rule->Change.FeatureValue;
      } else {
        CFStringRef choice = CFStringCreateWithCString(kCFAllocatorDefault, rule->Change.FeatureItem, kCFStringEncodingUTF8);
        PDEControlDataSetPPDValueString(&object->data, choice);
        if (choice) CFRelease(choice);
      }
      // The control must follow the record, or the next ReadControls would bring the old value
      // back.
      WriteRow(object);
    }
    // Dimming comes after the value change and also applies when the rule changes no value.
    for (SInt32 i = 0; rule->options && i < rule->NumOpt; ++i)
      if (rule->options[i].instruction == O_OPE_GOUT) Disable(object);
  }
}

void TSView::ReadControls() {
  if (!table_) return;
  for (auto &row : table_->rows) ReadRow(row.get());
}

void TSView::WriteControls() {
  if (!table_) return;
  for (auto &row : table_->rows) WriteRow(row.get());
}

// Writes the records as they stand without reading the controls, so call ReadControls first, as
// willShow does. A row that yields no value string leaves the ticket's entry alone.
void TSView::WritePPDControlsToTicket() {
  if (!table_ || !session_) return;
  for (auto &row : table_->rows) {
    // Only controls bound to a PPD option carry a choice; the switches and
    // edit texts are the dialog's own values.
    if (!row->data.option || !row->key || row->kind == kEditText) continue;
    if (row->data.option && PDEControlDataGetPPDValueString(&row->data))
      PDECustomSetJobTicketPPDDict(session_, row->key, PDEControlDataGetPPDValueString(&row->data));
  }
}

CFStringRef TSView::SpCTLKeyValue(int controlID, BOOL isAlias) {
  TSControlData *row = RowOf(table_.get(), controlID);
  if (!row) return nullptr;
  ReadRow(row);
  return isAlias ? PDEControlDataGetPPDAliasString(&row->data) : PDEControlDataGetPPDValueString(&row->data);
}

// Sets record and control only. The rules do not run, and the ticket keeps its value until
// SpCTLUpdateTicket or WritePPDControlsToTicket is called.
void TSView::SpCTLSetKeyValue(int controlID, CFStringRef choice) {
  TSControlData *row = RowOf(table_.get(), controlID);
  if (!row) return;
  PDEControlDataSetPPDValueString(&row->data, choice);
  WriteRow(row);
}

void TSView::SpCTLUpdateTicket(int controlID) {
  TSControlData *row = RowOf(table_.get(), controlID);
  if (!row || !row->key || !session_) return;
  ReadRow(row);
  CFStringRef value = PDEControlDataGetPPDValueString(&row->data);
  if (value) PDECustomSetJobTicketPPDDict(session_, row->key, value);
}

// The record owns its copy, so later changes to the caller's string do not reach it. A null text
// clears the default.
void TSView::SpCTLSetDefaultString(int controlID, CFStringRef text) {
  TSControlData *row = RowOf(table_.get(), controlID);
  if (!row) return;
  if (row->data.defaultText) CFRelease(row->data.defaultText);
  row->data.defaultText = text ? CFStringCreateCopy(kCFAllocatorDefault, text) : nullptr;
}

// Ends the modal run only if it is this view's window that is running. The code passed here is
// what RunModalForWindow returns in willShow.
void TSView::SpCloseWindow(BOOL ok) {
  Application &app = Application::Shared();
  if (window_ && app.ModalWindow() == window_.get()) app.StopModalWithCode(ok ? kTSWillShowOK : kTSWillShowCancelled);
}

// An ID without a row, or a row that is not an edit text, counts as valid. On a failed check the
// alert is shown here, so the caller only has to keep the window open.
BOOL TSView::SpValidateEdit(int controlID, CFStringRef labelKey, CFStringRef cancelString) {
  (void)cancelString;
  TSControlData *row = RowOf(table_.get(), controlID);
  if (!row || row->kind != kEditText) return YES;
  ReadRow(row);
  CFStringRef label = labelKey ? SpLocalizedString(labelKey) : nullptr;
  const bool secure = dynamic_cast<SecureTextField *>(row->control) != nullptr;
  CFStringRef message = nullptr;
  // For a masked field no message is requested, so the core has nowhere to return one that quotes
  // the text.
  SInt32 result = PDEControlDataCheckTextEx(&row->data, label, nullptr, nullptr, secure ? nullptr : &message);
  if (result == 0) return YES;
  if (secure || !message) {
    // The core's messages quote the text; a secret is named by its label
    // only. Without the core's strings the field is named that way too.
    CFStringRef format = SpLocalizedString(CFSTR("SecureTextInvalidAlert"));
    // The localized text is an argument and not the format, so a percent sign in it is shown as it
    // is. The message is owned here whether it came from the core or from this call.
    message = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@: %@"), label ? label : CFSTR(""),
                                       format);
  }
  SpShowAlertAndSetAppDelegate(message, nullptr, nullptr);
  if (message) CFRelease(message);
  return NO;
}

// Resets records and controls; the ticket is not written and the rules are not applied.
void TSView::SpSetDefault() {
  if (!table_) return;
  for (auto &row : table_->rows) {
    PDEControlDataSetDefaultSetting(&row->data);
    WriteRow(row.get());
  }
}

CFStringRef TSView::SpLocalizedString(CFStringRef key) {
  if (!key) return nullptr;
  // Handed out unowned: kept for the life of the process, one per key.
  static CFMutableDictionaryRef cache = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks);
  CFStringRef cached = static_cast<CFStringRef>(CFDictionaryGetValue(cache, key));
  if (cached) return cached;
  CFStringRef text = bundle_ ? CFBundleCopyLocalizedString(bundle_, key, key, CFSTR("Localizable")) : nullptr;
  // A key without a translation is stored as its own text, so the lookup is not repeated. The
  // cache holds its own reference, which is why the text can be released and the cached pointer
  // returned.
  CFDictionarySetValue(cache, key, text ? text : key);
  if (text) CFRelease(text);
  return static_cast<CFStringRef>(CFDictionaryGetValue(cache, key));
}

CFStringRef TSView::SpDecode(CFStringRef key, CFStringRef storedValue) {
  CFStringRef custom = session_ ? MyCopyCustomEncryptionKeyArgument(session_) : nullptr;
  CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(key, storedValue, custom, session_);
  if (custom) CFRelease(custom);
  return clear;
}

// Picks this view's kind out of the ticket's Output dictionary. The result is valid until the next
// successful read of Output or the end of the view, so a caller that needs it longer must retain
// it.
CFDictionaryRef TSView::SpGetDialogDictOfPlist() {
  if (!session_ || !kind_) return nullptr;
  CFDictionaryRef output = MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session_), CFSTR("Output"));
  if (!output) return nullptr;
  CFTypeRef dict = CFDictionaryGetValue(output, kind_);
  CFDictionaryRef result = nullptr;
  if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID()) {
    // The retain keeps the inner dictionary alive once the outer one is released.
    result = static_cast<CFDictionaryRef>(CFRetain(dict));
  }
  CFRelease(output);
  // Kept with the view: handed out unowned.
  if (dialogDict_) CFRelease(dialogDict_);
  dialogDict_ = result;
  return result;
}

// Returns 1 for the OK button and 2 for any other answer. Without a cancel string OK is the only
// button.
int TSView::SpShowAlertAndSetAppDelegate(CFStringRef message, CFStringRef informativeText, CFStringRef cancelString) {
  Alert alert;
  alert.SetMessageText(tessaro::ToUTF8(message));
  alert.SetInformativeText(tessaro::ToUTF8(informativeText));
  alert.AddButtonWithTitle(tessaro::ToUTF8(SpLocalizedString(CFSTR("OK"))));
  if (cancelString) alert.AddButtonWithTitle(tessaro::ToUTF8(cancelString));
  return alert.RunModal() == kAlertFirstButtonReturn ? 1 : 2;
}

// ---- TSSubWindow ------------------------------------------------------------------------

int TSSubWindow::willShow(Window *parent, BOOL useDontShow) {
  (void)parent;
  if (!GetWindow()) return kTSWillShowCancelled;
  // The IDs stay 0 unless the hook sets them. No row has the ID 0, since it ends the control
  // table, so an unset ID finds no row.
  int saveID = 0, dontShowID = 0;
  CMSetSaveControlID(&saveID, &dontShowID);
  TSControlData *dontShow = RowOf(ControlTable(), dontShowID);
  if (useDontShow && dontShow) {
    ReadRow(dontShow);
    // The skip comes before the rules and hooks, so a window that is not shown changes no setting.
    if (dontShow->data.value) return kTSWillShowSkipped;
  }
  // What Cancel puts back.
  ReadControls();
  struct Saved {
    SInt32 value;
    CFStringRef text;
  };
  // Taken before ApplyRules and the hooks, so Cancel also undoes the values they set in the
  // records. If a rule turns a 0 into 1 on opening, Cancel restores the 0.
  std::vector<Saved> saved;
  if (TSControlTableRef t = ControlTable())
    for (auto &row : t->rows)
      saved.push_back({row->data.value, row->data.text ? CFStringCreateCopy(kCFAllocatorDefault, row->data.text) : nullptr});

  ApplyRules();
  CMWillShow();
  CMPreUIUpdate();
  CMUIUpdate(0);
  CMPostUIUpdate();
  // Blocks until the modal run is stopped, normally by SpCloseWindow. Every code other than OK is
  // treated as Cancel.
  ModalResponse code = Application::Shared().RunModalForWindow(GetWindow());
  int result = code == kTSWillShowOK ? kTSWillShowOK : kTSWillShowCancelled;
  TSControlTableRef t = ControlTable();
  if (result == kTSWillShowOK) {
    // Must come first: the ticket and the switches below are written from the records, not from
    // the controls.
    ReadControls();
    TSSessionRef session = Session();
    WritePPDControlsToTicket();
    // The hook that precedes saving can refuse, and the view's own values are then not written to
    // this container. The PPD choices have already gone to the ticket.
    if (CFMutableDictionaryRef ticket = GetPPDDict(session))
      if (CMPreSaveValues(kContainerTicket)) CMSaveValues(ticket, kContainerTicket);
    char out = 0;
    TSControlData *save = RowOf(t, saveID);
    // Without a keyed save switch nothing goes to the user list, and the don't-show switch is not
    // stored either.
    if (save && save->key && session) {
      // The switches live in the user list; the values only while saving.
      CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
      if (user) {
        CFDictionarySetValue(user, save->key, save->data.value ? kCFBooleanTrue : kCFBooleanFalse);
        if (dontShow && dontShow->key)
          CFDictionarySetValue(user, dontShow->key, dontShow->data.value ? kCFBooleanTrue : kCFBooleanFalse);
        if (CMIsSavePreference(&out) && CMPreSaveValues(kContainerUserList)) CMSaveValues(user, kContainerUserList);
        WriteUserPlistDictionaryArgument(session, user);
        CFRelease(user);
      }
    }
  } else if (t) {
    // Entries match rows by position; the double bound covers a table whose length has changed
    // since the values were saved.
    for (size_t i = 0; i < t->rows.size() && i < saved.size(); ++i) {
      PDEControlData &d = t->rows[i]->data;
      d.value = saved[i].value;
      if (d.text && saved[i].text) CFStringReplaceAll(d.text, saved[i].text);
    }
    WriteControls();
  }
  // The copied texts are released after OK as well as after Cancel.
  for (Saved &s : saved)
    if (s.text) CFRelease(s.text);
  return result;
}

void TSSubWindow::summary(CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indentOn) {
  TSBuildSummary(this, labels, values, indentOn);
}

// ---- Class names ------------------------------------------------------------------------

#define TS_BASE_NAME(Class)                                       \
  const std::string &Class::BaseName() const {                    \
    static const std::string name = TSRuntimeName(#Class);        \
    return name;                                                  \
  }
// Each use defines a BaseName that builds its string on the first call and then returns the same
// object. The name goes through TSRuntimeName, as do those registered below, so the two agree.
TS_BASE_NAME(TSView)
TS_BASE_NAME(TSPaneView)
TS_BASE_NAME(TSDetailView)
TS_BASE_NAME(TSSubWindow)
TS_BASE_NAME(CorePDE)
TS_BASE_NAME(TSPlugin)
TS_BASE_NAME(TSMainPlugIn)

std::string TSRuntimeName(const std::string &name) { return name + kTSClassSuffix; }

// The inverse of TSRuntimeName. A name that lacks the suffix, or consists of nothing else, gives
// an empty string; with a suffix of three characters, a name of nine gives back its first six.
std::string TSStripSuffix(const std::string &runtimeName) {
  const size_t n = std::strlen(kTSClassSuffix);
  if (runtimeName.size() <= n || runtimeName.compare(runtimeName.size() - n, n, kTSClassSuffix) != 0) return "";
  return runtimeName.substr(0, runtimeName.size() - n);
}

// The framework's classes are registered first so that a parent among them is already known. An
// empty parent means NSObject, a name starting with NS is used unchanged, and any other gets the
// suffix.
bool TSRegisterClass(const std::string &name, const std::string &parent, ObjectFactory factory) {
  TSRegisterFrameworkClasses();
  std::string p = parent.empty() ? "NSObject" : (parent.rfind("NS", 0) == 0 ? parent : TSRuntimeName(parent));
  return ClassRegistry::Register(TSRuntimeName(name), p, std::move(factory));
}

void TSRegisterFrameworkClasses() {
  // The initializer of a static local runs once, so repeated calls from TSRegisterClass register
  // nothing twice. Parents are listed before the classes derived from them, and a null factory
  // registers the name without a way to create an object.
  static const bool done = [] {
    RegisterAppKitClasses();
    ClassRegistry::Register(TSRuntimeName("TSView"), "NSObject", nullptr);
    ClassRegistry::Register(TSRuntimeName("TSPaneView"), TSRuntimeName("TSView"), nullptr);
    ClassRegistry::Register(TSRuntimeName("TSSubWindow"), TSRuntimeName("TSView"), nullptr);
    ClassRegistry::Register(TSRuntimeName("TSDetailView"), TSRuntimeName("TSView"), nullptr);
    ClassRegistry::Register(TSRuntimeName("CorePDE"), "NSObject", [] { return std::make_unique<CorePDE>(); });
    ClassRegistry::Register(TSRuntimeName("TSPlugin"), "NSObject", nullptr);
    ClassRegistry::Register(TSRuntimeName("TSMainPlugIn"), "NSObject", nullptr);
    return true;
  }();
  (void)done;
}
