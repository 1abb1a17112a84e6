// The Imaging panel's profile manager: for each profile kind the printer's
// profiles that are not registered yet and the registered ones, side by
// side; the user registers printer profiles, adds entries for profile files
// of his own, edits and deletes them. The lists are views of the colour
// profile store; OK writes the store into the user preference list. A small
// rule list of the model ("ProfileManage"/"FixedCST") greys out controls,
// keeps the user in the file-name field while an entry is incomplete, and
// shows hints.
//
// Include as "profile_manager.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_PROFILE_MANAGER_H
#define PANELS_IMAGING_PROFILE_MANAGER_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/core_dialog.h"
#include "dialogs/wait_dialog.h"
#include "printing.h"
#include "profile_store.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kProfileKindPopup = 5001,
  kProfileUsableList = 5003,
  kProfileReadButton = 5004,
  kProfileDriverList = 5101,
  kProfileNewButton = 5102,
  kProfileDeleteButton = 5103,
  kProfileRegisterButton = 5200,
  kProfileRegisterAllButton = 5201,
  kProfileHintIcon = 5203,
  kProfileHintText = 5204,
  kProfileEditGroup = 5300,
  kProfileFileNameLabel = 5301,
  kProfileFileNameField = 5302,
  kProfileChooseButton = 5303,
  kProfileNameLabel = 5304,
  kProfileNameField = 5305,
  kProfileLocationLabel = 5306,
  kProfileLocationPopup = 5307,
  kProfileCancelButton = 5403,
  kProfileOKButton = 5404
};
enum { kProfileManagerRowCount = 20 };

// List columns.
enum : DataBrowserPropertyID {
  kProfileColumnFileName = TESSARO_FOURCC('f', 'n', 'a', 'm'),
  kProfileColumnProfileName = TESSARO_FOURCC('p', 'n', 'a', 'm'),
  kProfileColumnLocation = TESSARO_FOURCC('l', 'o', 'c', 'a')
};

typedef struct FixedCSTRule {
  SInt32 condition;  // 1 to 13
  SInt32 actionCount;
  SInt32 *actions;   // 1 to 28
} FixedCSTRule;

typedef struct FixedCSTContext {
  SInt32 ruleCount;
  FixedCSTRule *rules;
  Boolean hintShown;
  Boolean focusLimited;
  const SInt32 *limitedControls;
  SInt32 limitedCount;
  CFStringRef message;  // owned
} FixedCSTContext;

typedef struct Profile1MDlgData {
  WindowRef window;
  PDEControlData records[kProfileManagerRowCount];
  EventHandlerUPP controlUPP;
  EventHandlerRef clickHandlers[2];
  EventHandlerRef focusHandlers[kProfileManagerRowCount];
  EventHandlerUPP keyUPP;
  EventHandlerRef keyHandlers[2];
  FixedCSTContext rules;
  ControlRef focus;     // the keyboard focus as last seen
  Boolean inFocusHandler;
  PMPrintSession session;
} Profile1MDlgData;

const DialogCallbackTable *Profile1MDlgQueryInterface(void);

// The record of a control id, NULL when none.
PDEControlData *Profile1MDlgGetRecord(Profile1MDlgData *data, SInt32 controlID);
// The kind chosen in the kind pop-up (1 RGBColor, 2 Destination, 3 Simulation).
SInt32 Profile1MDlgGetKind(Profile1MDlgData *data);
UserProfileTable *Profile1MDlgGetUsableProfileTable(Profile1MDlgData *data);
UserProfileTable *Profile1MDlgGetDriverProfileTable(Profile1MDlgData *data);
UserProfileTable *Profile1MDlgGetDriverProfileTableWithType(Profile1MDlgData *data, SInt32 kind);
// The worker of the printer read.
SInt32 Profile1MDlgGetMibProfiles(WaitDialog *wait);

// ---- Fixed rules ------------------------------------------------------------------
Boolean Profile1MDlg_InitFixedCSTContext(Profile1MDlgData *data, CFDictionaryRef manage);
void Profile1MDlg_FreeFixedCSTContext(Profile1MDlgData *data);
void Profile1MDlg_ClearFixedConstraints(Profile1MDlgData *data);
void Profile1MDlg_ApplyFixedConstraints(Profile1MDlgData *data);
Boolean Profile1MDlg_IsFocusLimited(Profile1MDlgData *data, ControlRef control, CFStringRef *message);
Boolean Profile1MDlg_IsHintShown(Profile1MDlgData *data);
void Profile1MDlg_ShowHint(Profile1MDlgData *data, CFStringRef key, SInt32 argc, const SInt32 *args);
void Profile1MDlg_ShowDefaultHint(Profile1MDlgData *data);
void Profile1MDlg_HideHint(Profile1MDlgData *data);

// Shared with the rules: the first selected row of a list (0 none) and the
// selected registered entry (NULL none).
DataBrowserItemID Profile1MDlgSelectedRow(Profile1MDlgData *data, SInt32 listID);
UserProfile *Profile1MDlgSelectedDriverEntry(Profile1MDlgData *data);
ControlRef Profile1MDlgControl(Profile1MDlgData *data, SInt32 controlID);

#ifdef __cplusplus
}
#endif

#endif
