// Shared pieces of the job-option dialogs.
#include "job_dialog_support.h"

#include <cstring>

#include "controls/ppd_ui_option.h"
#include "framework/ts_functions.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

// Moves text between fields and wiped holders, copies PPD choices and ticket values into controls,
// writes summary lines and builds grey-out rule tables. The dialogs call the helpers separately,
// and no state is shared between calls except inside a GreyOutRules object. A nil text field
// counts as empty or makes the helper do nothing. The rule builder fills its arrays through Add,
// and Table closes them with an end row.
void OutputHoldFieldText(TextField *field, SecureString *held) {
  if (!held) return;
  // Clearing comes first, so a nil field leaves the holder empty and not with its former text.
  held->Clear();
  if (!field) return;
  if (auto *secure = dynamic_cast<SecureTextField *>(field)) {
    // The secret itself, or the text being typed into it right now.
    std::string text = secure->StringValue();
    held->Assign(text);
    WipeString(&text);
    return;
  }
  std::string text = field->StringValue();
  held->Assign(text);
  // The plain copy is overwritten once the holder has the text, so it does not linger in freed
  // memory.
  WipeString(&text);
}

void OutputPutFieldText(TextField *field, const SecureString &held) {
  if (!field) return;
  if (auto *secure = dynamic_cast<SecureTextField *>(field))
    secure->SetSecret(held);
  else
    field->SetStringValue(held.Reveal());
}

void OutputClearField(TextField *field) {
  if (field) field->SetStringValue("");
}

bool OutputFieldIsEmpty(TextField *field) {
  if (!field) return true;
  std::string text = field->StringValue();
  bool empty = text.empty();
  // The text may be a password, so even this short-lived copy is wiped.
  WipeString(&text);
  return empty;
}

size_t OutputFieldLength(TextField *field) {
  SecureString held;
  OutputHoldFieldText(field, &held);
  return held.Length();
}

void OutputFillRadioFromPPD(TSView *view, int controlID) {
  PDEControlData *record = PDEControlDataGetByID(view ? view->ControlTable() : nullptr, controlID);
  auto *matrix = dynamic_cast<Matrix *>(PDEControlDataControl(record));
  // The cast gives null for a control of another type. That is tested first, so the record's
  // option is read only when there is a radio group to fill.
  if (!matrix || !record->option) return;
  matrix->RemoveAllCells();
  for (SInt32 i = 0; i < PPDUIOptionGetItemCount(record->option); ++i)
    matrix->AddCell(TSCopyUTF8(PPDUIOptionIndexToAlias(record->option, i)));
  // The record counts choices from 1 and the matrix counts rows from 0, so value 2 selects row 1.
  matrix->SelectCellAtRow(record->value - 1);
}

void OutputRefreshChoicesFromTicket(TSView *view) {
  TSSessionRef session = view ? view->Session() : nullptr;
  TSDictionaryRef ticket = PDECoreGetPrintSettingTSDictionary(session);
  TSControlTableRef table = view ? view->ControlTable() : nullptr;
  if (!ticket || !table) return;
  for (int i = 0; i < PDEControlDataTblGetCount(table); ++i) {
    PDEControlData *record = PDEControlDataGetByIndex(table, i);
    CFStringRef key = PDEControlDataKey(record);
    // Edit texts are passed over, as are rows without a PPD option or a key.
    if (!record->option || !key || PDEControlDataKind(record) == 'eutx') continue;
    CFTypeRef v = TSDictionaryGetValue(ticket, key);
    // A missing entry, or one that is not a string, leaves the control as it was.
    if (v && CFGetTypeID(v) == CFStringGetTypeID()) PDEControlDataSetValueString(record, static_cast<CFStringRef>(v));
  }
}

void OutputReplaceLastValue(CFMutableArrayRef values, CFStringRef value) {
  if (!values || !value) return;
  CFIndex n = CFArrayGetCount(values);
  // With "a" and "b" in the array and "c" given, the result is "a" and "c". An empty array simply
  // gains the value.
  if (n > 0) CFArrayRemoveValueAtIndex(values, n - 1);
  CFArrayAppendValue(values, value);
}

void OutputAppendSummaryLine(TSView *view, CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey,
                             CFStringRef value, int indent) {
  CFStringRef label = view && labelKey ? view->SpLocalizedString(labelKey) : nullptr;
  // Everything is tested before the first append, so neither array grows without the other.
  if (!label || !value || !labels || !values) return;
  MakeSummaryLabelWithIndent(labels, label, indent, 0);
  CFArrayAppendValue(values, value);
}

BOOL OutputTicketValueIs(TSSessionRef session, CFStringRef key, CFStringRef text) {
  TSDictionaryRef ticket = PDECoreGetPrintSettingTSDictionary(session);
  CFTypeRef v = TSDictionaryGetValue(ticket, key);
  // The type is tested before the cast, because a ticket entry need not be a string.
  return v && CFGetTypeID(v) == CFStringGetTypeID() &&
                 CFStringCompare(static_cast<CFStringRef>(v), text, kCFCompareCaseInsensitive) == kCFCompareEqualTo
             ? YES
             : NO;
}

BOOL OutputValidatePassword(TSView *view, int controlID, CFStringRef labelKey, BOOL heldByPolicy) {
  if (!view || heldByPolicy) return YES;
  return view->SpValidateEdit(controlID, labelKey, nullptr);
}

void OutputSetHintIcon(View *control) {
  CGImageRef image = GetIconRefArgument(CFSTR("Hint"), nullptr, nullptr, 'ICNC');
  CCControlSetIcon(control, image);
  if (image) CGImageRelease(image);
}

void OutputFocus(TSView *view, TextField *field) {
  if (view && view->GetWindow() && field) view->GetWindow()->MakeFirstResponder(field);
}

namespace {
void SetFeature(CSTFeature *f, const char *name, const char *item, SInt32 value, SInt32 op) {
  // Clearing the record and copying one character less than each array holds keeps both names
  // terminated; longer names are cut.
  std::memset(f, 0, sizeof *f);
  std::strncpy(f->FeatureName, name, sizeof f->FeatureName - 1);
  std::strncpy(f->FeatureItem, item, sizeof f->FeatureItem - 1);
  f->FeatureValue = value;
  f->wNextOp = op;
}
}  // namespace

GreyOutRules &GreyOutRules::Add(const char *condition, const char *conditionItem, SInt32 conditionValue,
                                const char *object, const char *objectItem, SInt32 objectValue, SInt32 changeOp) {
  // A rule beyond the fourth is ignored, which keeps the last slot of rules_ free for the end row.
  if (count_ >= kMaxRules) return *this;
  SetFeature(&conditions_[count_], condition, conditionItem, conditionValue, IDENT_EQU);
  CSTRule &rule = rules_[count_];
  rule.instruction = M_OPE_VRCHG;
  rule.NumCondition = 1;
  // The rule points into this object, so the builder must not be copied or moved once its table is
  // in use.
  rule.conditions = &conditions_[count_];
  rule.expression = expression_;
  SetFeature(&rule.Object, object, objectItem, objectValue, changeOp);
  SetFeature(&rule.Change, object, objectItem, objectValue, changeOp);
  rule.NumOpt = 1;
  rule.options = &grey_;
  ++count_;
  return *this;
}

const void *GreyOutRules::Table() {
  // The end row is not counted. After three rules it sits at index 3, and a later Add would
  // overwrite it, so Table has to be called again after adding.
  CSTRule &end = rules_[count_];
  end.instruction = MAIN_OPERATOR_MIN;
  SetFeature(&end.Object, "", "", 0, IDENT_NONE);
  SetFeature(&end.Change, "", "", 0, IDENT_NONE);
  return rules_;
}
