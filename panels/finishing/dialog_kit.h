// What the Finishing sub-dialogs share: their strings, their section of the
// customization list, the save and don't-show switches, binding a window's
// controls, and the rule passes every sub-dialog runs on update.
//
// Include as "dialog_kit.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_DIALOG_KIT_H
#define PANELS_FINISHING_DIALOG_KIT_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "rules/rule_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

// Control kinds of the dialogs' tables.
enum {
  kFnKindStxt = TESSARO_FOURCC('s', 't', 'x', 't'),
  kFnKindEutx = TESSARO_FOURCC('e', 'u', 't', 'x'),
  kFnKindPush = TESSARO_FOURCC('p', 'u', 's', 'h'),
  kFnKindRndb = TESSARO_FOURCC('r', 'n', 'd', 'b'),
  kFnKindIcon = TESSARO_FOURCC('i', 'c', 'o', 'n'),
  kFnKindGrpb = TESSARO_FOURCC('g', 'r', 'p', 'b'),
  kFnKindCbox = TESSARO_FOURCC('c', 'b', 'o', 'x'),
  kFnKindLarr = TESSARO_FOURCC('l', 'a', 'r', 'r'),
  kFnKindPopb = TESSARO_FOURCC('p', 'o', 'p', 'b'),
  kFnKindRgrp = TESSARO_FOURCC('r', 'g', 'r', 'p'),
  kFnKindPict = TESSARO_FOURCC('p', 'i', 'c', 't')
};

// The rule every Finishing sub-dialog has: an unticked save switch unticks
// the do-not-show switch and greys it out (one condition, the expression
// IDENT_NONE, the option O_OPE_GOUT). Use as a row of a static CSTRule list.
extern const SInt32 kFnRuleAlways[1];
extern const CSTOption kFnRuleGreyOut[1];
#define FN_SAVE_SWITCH_RULE(condition, dontShowKey)                                                      \
  {M_OPE_VRCHG, 0, 1, condition, 0, kFnRuleAlways, {dontShowKey, "UnChecked", 0, IDENT_EVENT},            \
   {dontShowKey, "UnChecked", 0, IDENT_EVENT}, 1, kFnRuleGreyOut}
#define FN_END_RULE {MAIN_OPERATOR_MIN, 0, 0, NULL, 0, NULL, {}, {}, 0, NULL}

// The "Localizable" string of key (caller releases).
CFStringRef FnCopyLocalized(CFStringRef key);
// The group's dictionary in the panel's customization section, NULL without
// one; *section must be released by the caller (it may be NULL).
CFDictionaryRef FnCopyGroupSettings(PMPrintSession session, CFStringRef group, CFTypeRef *section);
// A switch: off, then a Boolean of the user list wins (any other value there
// leaves it off), and without the key the group entry's "Default" decides.
void FnLoadSwitch(PDEControlData *record, CFDictionaryRef user, CFDictionaryRef group, CFStringRef key);
// Both switches from the user list, else the group's defaults (FnLoadSwitch).
void FnLoadSwitches(PMPrintSession session, CFDictionaryRef group, PDEControlData *save, CFStringRef saveKey,
                    PDEControlData *dontShow, CFStringRef dontShowKey);
// Both switches into the user preference list, written over its file.
// Without a list nothing is written.
void FnWriteSwitches(PMPrintSession session, CFStringRef saveKey, Boolean save, CFStringRef dontShowKey,
                     Boolean dontShow);
// The same for a dialog with one switch.
void FnWriteSwitch(PMPrintSession session, CFStringRef key, Boolean on);
// The record of a row inside its owner's data, NULL for a row without one.
PDEControlData *FnRecordOf(void *owner, const ControlTableRow *row);
// Sets what is a record's own once it is made: its default from its
// customization entry (may be NULL), its text rules.
typedef void (*FnAdjustRecord)(void *owner, const ControlTableRow *row, PDEControlData *record, CFDictionaryRef entry);
// Makes each row's record from the PPD and its entry in group (may be NULL),
// then adjust (may be NULL) runs on it, then it takes its default.
void FnInitializeRecords(PMPrintSession session, CFDictionaryRef group, const ControlTableRow rows[], SInt32 count,
                         void *owner, FnAdjustRecord adjust);
// Finalizes each row's record, then frees the owner.
void FnDeleteDialogData(void *owner, const ControlTableRow rows[], SInt32 count);
// Unbinds each row's record from its control.
void FnDisposeDialogHandlers(void *owner, const ControlTableRow rows[], SInt32 count);
// The record's control and the ticket follow the record.
void FnShowRecord(PMPrintSession session, PDEControlData *record);
// The record back to its default, shown (FnShowRecord).
void FnResetRecord(PMPrintSession session, PDEControlData *record);
// The session's slot of a dialog's run-time table; -1 without a window or a
// slot.
SInt32 FnDialogSlot(PMPrintSession session, WindowRef window);
// Open's common start: the slot's rules run afresh and the window's controls
// bind. false (nothing done) without a slot.
Boolean FnOpenDialog(Boolean current[], const ControlTableRow rows[], SInt32 count, void *owner, OnChangedItem callback,
                     WindowRef window, PMPrintSession session);
// Binds each row's control found in the window to its record, and hides what
// the customization list switches off (with the controls related to it).
void FnBindDialogControls(WindowRef window, const ControlTableRow rows[], SInt32 count, void *owner,
                          OnChangedItem callback);
// The passes of a sub-dialog: its compiled rules, the loaded UICST rules,
// then the CST rules when those returned 0, and pane 1M's PPD constraints
// when it has them. copy and current are the dialog's slot of its run-time
// table. The loaded passes' status.
SInt32 FnRunDialogRules(ControlTableRow copy[], Boolean *current, const ControlTableRow rows[], SInt32 count,
                        void *owner, const CSTRule rules[], WindowRef window, PMPrintSession session);
// A summary title: indented by 4 in mode 0, plain in mode 1, the string
// itself in mode 2 (caller releases).
CFStringRef FnCopySummaryTitle(CFStringRef key, SInt32 mode);
// Appends the pair when both are there; releases both (either may be NULL).
void FnAppendSummary(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef title, CFStringRef value);
// A dialog's GetTitle: -50 without title, else 0 and the "Localizable"
// string of key.
OSStatus FnCopyTitle(CFStringRef key, CFStringRef *title);

#ifdef __cplusplus
}

#include <stdlib.h>

// A sub-dialog's zeroed data with its session: -50 without out, -108 without
// memory, else 0 with *made and *out set.
template <typename Data>
OSStatus FnNewDialogData(void **out, PMPrintSession session, Data **made) {
  if (!out) return -50;
  auto *d = static_cast<Data *>(calloc(1, sizeof(Data)));
  if (!d) return -108;
  *out = d;
  d->session = session;
  *made = d;
  return 0;
}

// FnRunDialogRules on the session's slot of the dialog's run-time table; 0,
// nothing run, without a slot (FnDialogSlot).
template <SInt32 N>
SInt32 FnUpdateDialogRules(ControlTableRow (&copies)[kPDECoreContextMax][N], Boolean (&current)[kPDECoreContextMax],
                           const ControlTableRow (&rows)[N], void *owner, const CSTRule rules[], WindowRef window,
                           PMPrintSession session) {
  SInt32 slot = FnDialogSlot(session, window);
  if (slot < 0) return 0;
  return FnRunDialogRules(copies[slot], &current[slot], rows, N, owner, rules, window, session);
}
#endif

#endif
