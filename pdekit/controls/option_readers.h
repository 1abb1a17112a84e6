// Option readers for the sheet preview: each turns the current choice of one
// PPD option into a small code. The current choice of an option is the string
// in the ticket's PPD dictionary under its keyword, else the PPD's default
// choice of that option; choices are compared exactly (letter case counts).
// Also the paper-name readers and the update of the ticket's
// "SupportPageSize" from the document's paper.
//
// Readers with a code: the status is 0 when a choice was found (in the ticket
// or as PPD default) and -1 when neither has one, unless noted; -50 for a
// NULL code (nothing read).
//
// Include as "controls/option_readers.h" (include dir pdekit/) or "option_readers.h".
#ifndef PDEKIT_CONTROLS_OPTION_READERS_H
#define PDEKIT_CONTROLS_OPTION_READERS_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Switches: true only for the choice "True" ----------------------------------------
Boolean bGetForm(PMPrintSession session);          // "FormEnable"
Boolean bGetWMark(PMPrintSession session);         // "WaterMarkEnable"
Boolean bGetStaple(PMPrintSession session);        // "StapleSet"
Boolean bGetPunch(PMPrintSession session);         // "PunchSet"
Boolean bGetPosterBorder(PMPrintSession session);  // "TSBorderLine"

// ---- Codes -----------------------------------------------------------------------------
// 1 "True", 0 any other choice; -1 and status -1 without a choice.
OSStatus GetCopyProtect(PMPrintSession session, SInt32 *code);     // "CopyProtectSet"
OSStatus GetAccountTrack(PMPrintSession session, SInt32 *code);    // "TSSection"
OSStatus GetAuthentication(PMPrintSession session, SInt32 *code);  // "TSAuthentication"
// "OriginalImageType": "Document" 0, "CAD" 1, "Custom" 2, "DTP" 3, "Photo" 4,
// "Presen" 5, "Text" 6, "Web" 7; otherwise -1.
OSStatus GetOriginalImageType(PMPrintSession session, SInt32 *code);
// "OutputMethod": "Off" 0, "Secure" 1, "Store" 2, "StorePrint" 3, "Wait" 4,
// "ProofMode" 5, "AuthPrint" 6; otherwise 0.
OSStatus GetOutputMethod(PMPrintSession session, SInt32 *code);
// The following give 0 for any other choice or none, and return 0.
// "StapleOption": "1StapleLeft" 1, "1StapleRight" 2, "2Staples" 3.
OSStatus GetStapleOption(PMPrintSession session, SInt32 *code);
// "PunchOption": "2holes" 1, "3holes" 2, "4holes" 3.
OSStatus GetPunchOption(PMPrintSession session, SInt32 *code);
// "Combination": "2in1" 1, "2repeat" 2, "2repeatreL" 3, "2repeatreR" 4,
// "2repeatreU" 5, "2repeatreD" 6.
OSStatus Get2in1Type(PMPrintSession session, SInt32 *code);
// "Combination": "2x2" 2, "3x3" 3, "4x4" 4.
OSStatus GetPosterType(PMPrintSession session, SInt32 *code);
// "TSDuplex": "Double" 1.
OSStatus GetDuplexType(PMPrintSession session, SInt32 *code);
// "TSDuplex": "BookletU" 1, "BookletD" 2, "BookletR" 3, "BookletL" 4; for
// "Booklet" the ticket's "Binding" alone decides ("TopBinding" 1,
// "RightBinding" 3, anything else or none 4).
OSStatus GetBookletType(PMPrintSession session, SInt32 *code);
// "Binding": "LeftBinding" 0, "RightBinding" 1, "TopBinding" 2; "Long" and
// "Short" follow the document's orientation and the pages per sheet (2 top,
// 0 left; 0 when the orientation cannot be read).
OSStatus GetBindPosition(PMPrintSession session, SInt32 *code);
// 1 when "StapleOption" is "CenterStaple"; else "Fold": "None" 0, "ZFold1" 2,
// "ZFold2" 3, "Stitch" 4, "HalfFold"/"HFoldOne"/"HFoldSelect" 5,
// "TriFold"/"TFoldOne"/"TFoldSelect" 6, other 0. Returns the status of the
// "Fold" read (0 for the centre staple).
OSStatus GetFold(PMPrintSession session, SInt32 *code);
// "JimonModeHideOption": "On" 1, "Off" 0; otherwise "CopyProtectOption":
// "CopyGuard" 4, "PasswordCopy" 5, "CopyProtect" 6, "StampRepeat" 7, other -1
// (its PPD default only when "JimonModeHideOption" has no choice at all).
// Returns 0, or -1 when "CopyProtectOption" had to be read and has no choice.
OSStatus GetJimonModeHideOption(PMPrintSession session, SInt32 *code);
// The ticket's "SelectColor": "ColorFixed" 0, "Color" 1, other 2, status 0.
// Without one the status is -1 and the code 2, or 0 / 1 when the PPD's
// default item is "ColorFixed" / "Color".
OSStatus GetSelectColor(PMPrintSession session, SInt32 *code);

// ---- Presence --------------------------------------------------------------------------
Boolean bIsProvidedFormArgument(PMPrintSession session);   // ticket has "FormEnable" (any type)
Boolean bIsProvidedWMarkArgument(PMPrintSession session);  // ticket has "WaterMarkEnable" (any type)
Boolean bIsProvidedFoldArgument(PMPrintSession session);   // ticket has "Fold" as a string
Boolean bIsProvided2in1Argument(PMPrintSession session);   // the PPD's "Combination" has "2in1"

// ---- Paper -----------------------------------------------------------------------------
// The wide papers of the models, compared ignoring case; ended by NULL.
extern const char *const Zel2WidePapers[];

// True when the rectangle's width and length (orientations 2 and 4 exchange
// them, at single precision) lie within the PPD's custom page size ranges,
// ends included; false without PPD or rectangle.
Boolean IsCustomPaperSizeWithinRange(PMPrintSession session, const PMRect *rect, SInt32 orientation);
// *wide := the paper is a visible "PageSize" choice and one of
// Zel2WidePapers. The rectangle and orientation are not used. Returns 0.
OSStatus IsWidePaper(PMPrintSession session, CFStringRef paper, const PMRect *unusedRect, SInt32 unusedOrientation,
                     Boolean *wide);
// *custom := the paper is no visible "PageSize" choice and, with checkRect
// and a rectangle, the rectangle matches no PPD paper size; false without PPD
// or "PageSize". Returns 0.
OSStatus IsCustomPaper(PMPrintSession session, CFStringRef paper, const PMRect *rect, SInt32 orientation,
                       Boolean checkRect, Boolean *custom);
// The page format's paper name. *mustRelease tells whether *name is owned.
// 0, -50 for a NULL output, the ticket status (-9589 missing, -30892 not a
// string, -30889 no ticket).
OSStatus GetDocumentPaperName(PMPrintSession session, CFStringRef *name, Boolean *mustRelease);
// *name := paperId (not owned) and *isCustom := false; when the user's
// "com.apple.print.custompapers.plist" holds a dictionary under the id with a
// string "name", *name := a copy of it (owned) and *isCustom := true.
// Returns the folder look-up status; -50 for a NULL argument.
OSStatus GetCustomPaperNameFromPlist(CFStringRef paperId, CFStringRef *name, Boolean *isCustom);
// New copy of the display name of the document's paper; NULL without a
// "PageSize" option. Caller releases.
CFStringRef CopyDocumentPaperNameArgument(PMPrintSession session);
// Sets the ticket's "SupportPageSize" from the document's paper: "Off" for a
// PPD paper size, the first fitting custom paper entry's name (or
// "OtherPSize") within the custom range, else "OtherPSize" when scaled to
// fit and "Off" otherwise. -1 without the PPD's "PageSize" or a
// "SupportPageSize" with choices; the paper rectangle's read status
// otherwise (nothing written when the rectangle cannot be read).
OSStatus UpdateSupportPageSizeArgument(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
