// Typed wrappers over the Control Manager's control data for the panels,
// dialogs and device windows: edit and static texts, selections, progress
// indicators, pop-up menus, icons and help tags; text fitting for static
// texts; and reading or replacing the selected text of an edit field.
//
// Every wrapper returns -50 (paramErr) when the control, or a required input
// or output pointer, is NULL, else the Control Manager's status, unless said
// otherwise below. "draw" redraws the control at once when the call succeeded.
// The part code given to the Control Manager is always 0 (the whole control).
//
// Length-prefixed strings (Str255) hold a length byte and up to 255 bytes in
// the application's text encoding (Mac Roman, as the controls' 'text' tag);
// reads cut the text to 255 bytes.
//
// Include as "controls/control_utils.h" (include dir pdekit/) or "control_utils.h".
#ifndef PDEKIT_CONTROLS_CONTROL_UTILS_H
#define PDEKIT_CONTROLS_CONTROL_UTILS_H

#include "carbon.h"
#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Length-prefixed strings ------------------------------------------------------
// New string from the length-prefixed text; NULL for NULL. Caller releases.
CFStringRef CFStringFromStr255(ConstStr255Param text);

// ---- Edit texts ------------------------------------------------------------------------
OSStatus GetEditTextText(ControlRef control, Str255 out);                 // 'text'
OSStatus GetEditTextPasswordText(ControlRef control, Str255 out);         // 'pass'
// *out := a copy of the text (caller releases); NULL on failure.
OSStatus CopyEditTextCFString(ControlRef control, CFStringRef *out);         // 'cfst'
OSStatus CopyEditTextPasswordCFString(ControlRef control, CFStringRef *out); // 'pwcf'
OSStatus SetEditTextText(ControlRef control, ConstStr255Param text, Boolean draw);
// A NULL text sets the empty text.
OSStatus SetEditTextCFString(ControlRef control, CFStringRef text, Boolean draw);
OSStatus SetEditTextPasswordCFString(ControlRef control, CFStringRef text, Boolean draw);
// Always redraws.
OSStatus SetEditTextSelection(ControlRef control, SInt16 start, SInt16 end);
OSStatus GetEditTextSelection(ControlRef control, SInt16 *start, SInt16 *end);
OSStatus SetEditTextEmpty(ControlRef control, Boolean draw);
OSStatus SetEditTextSingleLine(ControlRef control, Boolean singleLine);
// 'rrmn' (kControlKeyScriptBehaviorRequiresRoman): Roman only.
OSStatus SetEditTextKeyScriptBehavior(ControlRef control, OSType behavior);
// Install the procedures; 0 once the control is there.
OSStatus SetEditTextUnicodePostUpdateProc(ControlRef control, EditUnicodePostUpdateUPP proc);
OSStatus SetEditTextValidationProc(ControlRef control, ControlEditTextValidationUPP proc);
// *out := the byte size of the 'text' data.
OSStatus GetEditTextTextLength(ControlRef control, SInt32 *out);
// *out := the size the control reports for its 'cfst' data.
OSStatus GetEditTextCFStringLength(ControlRef control, SInt32 *out);
// The leading integer of the text; 0 for NULL, an error or no number.
SInt32 GetEditTextIntValue(ControlRef control);
// True for NULL, an error, no text or an empty text.
Boolean IsEmptyEditText(ControlRef control);

// ---- Static texts ----------------------------------------------------------------------
OSStatus GetStaticTextText(ControlRef control, Str255 out);
OSStatus CopyStaticTextCFString(ControlRef control, CFStringRef *out);
OSStatus SetStaticTextText(ControlRef control, ConstStr255Param text, Boolean draw);
// -50 also for a NULL text.
OSStatus SetStaticTextCFString(ControlRef control, CFStringRef text, Boolean draw);
// Height in pixels of the laid-out text ('thei').
OSStatus GetStaticTextTextHeight(ControlRef control, SInt16 *out);

// ---- Other controls --------------------------------------------------------------------
// 'inde': indeterminate = !determinate.
OSStatus SetProgressIndicatorState(ControlRef control, Boolean determinate);
OSStatus GetProgressIndicatorState(ControlRef control, Boolean *determinate);
// The pop-up's menu (borrowed).
OSStatus GetPopupButtonMenuRef(ControlRef control, MenuRef *out);
// With menu items: minimum 1, maximum the item count; without: 0 and 0.
OSStatus SyncPopupButtonToMenu(ControlRef control);
// 'ires'; redraws.
OSStatus SetIconControlResourceID(ControlRef control, SInt16 resourceID);
ControlID MakeControlID(OSType signature, SInt32 id);

// ---- Help tags -------------------------------------------------------------------------
// Main and extended help texts (either may be NULL; both NULL: nothing, 0).
// The rest of the control's help content is kept.
OSStatus SetControlTooltipMessage(ControlRef control, CFStringRef mainText, CFStringRef extendedText);
// The same with keys the toolbox looks up in the bundle's localizable strings.
OSStatus SetControlTooltipLocalizableKey(ControlRef control, CFStringRef mainKey, CFStringRef extendedKey);

// ---- Text fitting ------------------------------------------------------------------------
// The text wrapped into at most maxLines lines of width pixels (system font):
// each line that had to be cut ends in "\n" instead of the ellipsis, the last
// line may end in the ellipsis. NULL for a NULL text. Caller releases.
CFMutableStringRef CopyTruncWarpCharCFString(CFStringRef text, SInt16 width, SInt16 maxLines);
// Sets the text fitted into the control (redraw). cut false: wrapped for the
// control's width into maxLines lines. cut true: cut at the end until its
// laid-out height fits the control; a text that had to be shortened ends in
// "...". 0, or -1 for a NULL argument or a text that cannot be fitted.
OSStatus SetStaticTextTruncCFString(ControlRef control, CFStringRef text, SInt16 maxLines, Boolean cut);
// A static text taller than its control is shortened by whole characters and
// ends in "..." until it fits (no redraw). The status of measuring the control.
OSStatus OmitStaticTextWithinBounds(ControlRef control);

// ---- Fonts ------------------------------------------------------------------------------
// The control's text in one of the theme fonts (kControlFontMiniSystemFont,
// kControlFontSmallSystemFont, ...): a font style with only the font flag.
OSStatus SetControlThemeFont(ControlRef control, SInt16 font);

// ---- Data browser columns -----------------------------------------------------------------
// Adds the columns (property id and type, in order) to a list the nib gave
// none; a list with columns is left as it is.
void AddDataBrowserColumnsIfNone(ControlRef browser, const DataBrowserPropertyID ids[],
                                 const DataBrowserPropertyType types[], UInt32 count);

// ---- Selected text of an edit field ------------------------------------------------------
// The selected text (empty for an empty selection).
OSStatus GetEditTextCurSelText(ControlRef control, Str255 out);
OSStatus CopyEditTextCurSelCFString(ControlRef control, CFStringRef *out);
// Replaces the selection by the text; the caret goes after it.
OSStatus ReplaceEditTextCurSelText(ControlRef control, ConstStr255Param text, Boolean draw);
OSStatus ReplaceEditTextCurSelCFString(ControlRef control, CFStringRef text, Boolean draw);

#ifdef __cplusplus
}
#endif

#endif
