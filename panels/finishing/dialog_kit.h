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

// The "Localizable" string of key (caller releases).
CFStringRef FnCopyLocalized(CFStringRef key);
// The group's dictionary in the panel's customization section, NULL without
// one; *section must be released by the caller (it may be NULL).
CFDictionaryRef FnCopyGroupSettings(PMPrintSession session, CFStringRef group, CFTypeRef *section);
// A switch: off, then a Boolean of the user list wins (any other value there
// leaves it off), and without the key the group entry's "Default" decides.
void FnLoadSwitch(PDEControlData *record, CFDictionaryRef user, CFDictionaryRef group, CFStringRef key);
// Both switches into the user preference list, written over its file.
// Without a list nothing is written.
void FnWriteSwitches(PMPrintSession session, CFStringRef saveKey, Boolean save, CFStringRef dontShowKey,
                     Boolean dontShow);
// The record of a row inside its owner's data, NULL for a row without one.
PDEControlData *FnRecordOf(void *owner, const ControlTableRow *row);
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

#ifdef __cplusplus
}
#endif

#endif
