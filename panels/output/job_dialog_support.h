// What the secure-print, authentication, account-track and print-time
// pop-up dialogs share: held secrets, field texts, PPD choices shown in a
// radio group, the rule "save off greys don't-show", and summary edits.
#pragma once

#include "appkit.h"
#include "framework/ts_framework.h"
#include "rules/rule_tables.h"

// The field's text into held (a secure field's secret stays in a SecureString).
void OutputHoldFieldText(appkit::TextField *field, appkit::SecureString *held);
// The held text back into the field.
void OutputPutFieldText(appkit::TextField *field, const appkit::SecureString &held);
void OutputClearField(appkit::TextField *field);
// A nil field or an empty text.
bool OutputFieldIsEmpty(appkit::TextField *field);
// Characters of the field's text.
size_t OutputFieldLength(appkit::TextField *field);

// The radio group of the row shows its PPD option's choices, in the PPD's order.
void OutputFillRadioFromPPD(TSView *view, int controlID);
// The view's PPD-bound choices (check boxes, pop-ups, radio groups) from the
// ticket: what the pane or another dialog chose since the dialog was loaded.
void OutputRefreshChoicesFromTicket(TSView *view);

// The value just appended is replaced (the framework's summary order).
void OutputReplaceLastValue(CFMutableArrayRef values, CFStringRef value);
// A label (indented) and its value, only when both exist.
void OutputAppendSummaryLine(TSView *view, CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey,
                             CFStringRef value, int indent);

// The ticket's text under key compares to text ignoring case.
BOOL OutputTicketValueIs(TSSessionRef session, CFStringRef key, CFStringRef text);

// Checks a password field of the authentication and account-track
// dialogs. While the administrator's policy holds the password back for
// print time, the dialog empties and disables the field, and it passes
// (ruling 42); otherwise the dialog collects it, and it is checked against
// its text rules like any other field.
BOOL OutputValidatePassword(TSView *view, int controlID, CFStringRef labelKey, BOOL heldByPolicy);

// The panel's "Hint" icon into the image view or button.
void OutputSetHintIcon(appkit::View *control);
// Makes the field the first responder of the view's window (nil: nothing).
void OutputFocus(TSView *view, appkit::TextField *field);
// A static key as a word of the dialog data record.
inline void *OutputKeyWord(CFStringRef key) { return const_cast<__CFString *>(key); }

// Value-change rules with the gray-out option, each with one condition
// (name, item, value, IDENT_EQU) and an object changed as given. Keep one
// table per dialog in static storage; Table() is what CMCstTableSOLID returns.
class GreyOutRules {
 public:
  GreyOutRules &Add(const char *condition, const char *conditionItem, SInt32 conditionValue, const char *object,
                    const char *objectItem, SInt32 objectValue, SInt32 changeOp);
  // While the save switch is off, the don't-show switch is unchecked and greyed.
  GreyOutRules &SaveGreysDontShow(const char *saveKey, const char *dontShowKey) {
    return Add(saveKey, "UnChecked", 0, dontShowKey, "UnChecked", 0, IDENT_EVENT);
  }
  // The public user greys a field.
  GreyOutRules &PublicUserGreys(const char *fieldKey) {
    return Add("UserType", "Public", 1, fieldKey, "", 0, IDENT_NONE);
  }
  const void *Table();

 private:
  enum { kMaxRules = 4 };
  int count_ = 0;
  CSTFeature conditions_[kMaxRules] = {};
  SInt32 expression_[1] = {IDENT_NONE};
  CSTOption grey_ = {O_OPE_GOUT, 0};
  CSTRule rules_[kMaxRules + 1] = {};
};
