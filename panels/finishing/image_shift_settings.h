// The image-shift dialog's data and settings: its three variants (1M with
// page interval and creep, 2M without them, 3M without the printer/driver
// choice and with a hint), their control tables, and how the dialog's values
// are created from the model's customization list, saved into and loaded from
// the ticket's PPD dictionary (kind 1) and the user preference list (kind 2),
// with the signed "_2" companions and the two switches
// "ImageShiftSaveSettings" / "ImageShiftSaveSettingsDontShow".
//
// Distances are typed in millimetres (one decimal) or inches (two decimals)
// by the system's measurement setting and stored as whole tenths of a
// millimetre.
//
// The window side (Open, Close, Update, OnOK, Reset, GetSummary) and the
// variants' DialogCallbackTable live with the dialog window.
//
// Include as "image_shift_settings.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_IMAGE_SHIFT_SETTINGS_H
#define PANELS_FINISHING_IMAGE_SHIFT_SETTINGS_H

#include "bound/control_data.h"
#include "cf.h"
#include "finishing_utils.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kImageShiftGroupKey CFSTR("ImageShift")
#define kImageShiftSaveSettingsKey CFSTR("ImageShiftSaveSettings")
#define kImageShiftSaveSettingsDontShowKey CFSTR("ImageShiftSaveSettingsDontShow")

// Slots of the records in ImageShiftDlgData.records. 2M and 3M use the slots
// of the rows they have; the back side's slots are the front's plus
// kImageShiftBackOffset.
enum {
  kImageShiftShiftSettings = 0,
  kImageShiftFrontUDShift,
  kImageShiftFrontUDValue,
  kImageShiftFrontUDArrows,
  kImageShiftFrontUDUnit,
  kImageShiftFrontUDRange,
  kImageShiftFrontLRShift,
  kImageShiftFrontLRValue,
  kImageShiftFrontLRArrows,
  kImageShiftFrontLRUnit,
  kImageShiftFrontLRRange,
  kImageShiftFrontPageTitle,
  kImageShiftFrontPage,
  kImageShiftFrontPageArrows,
  kImageShiftFrontPageUnit,
  kImageShiftFrontPageRange,
  kImageShiftFrontCreepTitle,
  kImageShiftFrontCreep,
  kImageShiftFrontCreepArrows,
  kImageShiftFrontCreepUnit,
  kImageShiftFrontCreepRange,
  kImageShiftBackOffset = 20,
  kImageShiftBackUDShift = kImageShiftFrontUDShift + kImageShiftBackOffset,
  kImageShiftBackUDValue = kImageShiftFrontUDValue + kImageShiftBackOffset,
  kImageShiftBackLRShift = kImageShiftFrontLRShift + kImageShiftBackOffset,
  kImageShiftBackLRValue = kImageShiftFrontLRValue + kImageShiftBackOffset,
  kImageShiftBackPage = kImageShiftFrontPage + kImageShiftBackOffset,
  kImageShiftBackCreep = kImageShiftFrontCreep + kImageShiftBackOffset,
  kImageShiftBackAutoSetup = kImageShiftFrontCreepRange + kImageShiftBackOffset + 1,
  kImageShiftSaveSettings,
  kImageShiftSaveSettingsDontShow,
  kImageShiftHintIcon,  // 3M
  kImageShiftHintText,  // 3M
  kImageShiftRecordCount
};

typedef struct ImageShiftVariant ImageShiftVariant;

// The dialog data: zero-filled by CreateData, freed by DeleteData.
typedef struct ImageShiftDlgData {
  PDEControlData records[kImageShiftRecordCount];
  PMPrintSession session;
  BackAutoReverseSetting *backAuto;  // NULL when the customization section could not be read
  const ImageShiftVariant *variant;
} ImageShiftDlgData;

// The control tables in walk order (1M 53 rows, 2M and 3M 33 rows each).
enum { kImageShift1MRowCount = 53, kImageShift2MRowCount = 33, kImageShift3MRowCount = 33 };
extern const ControlTableRow kImageShift1MControlTable[kImageShift1MRowCount];
extern const ControlTableRow kImageShift2MControlTable[kImageShift2MRowCount];
extern const ControlTableRow kImageShift3MControlTable[kImageShift3MRowCount];

// Slot 0: a new zero-filled data in *data, records initialised from the
// customization list and the PPD, given their defaults, and the two switches
// from the user list (a non-Boolean entry leaves a switch off) or the
// customization default. -108 without memory (*data untouched), -50 for a
// NULL data pointer; else 0.
OSStatus ImageShift1MDlgCreateDataArgument(void **data, PMPrintSession session);
OSStatus ImageShift2MDlgCreateDataArgument(void **data, PMPrintSession session);
OSStatus ImageShift3MDlgCreateDataArgument(void **data, PMPrintSession session);
// Slot 1: finalises the records, frees the reverse record and the data. 0.
OSStatus ImageShift1MDlgDeleteData(void *data);
OSStatus ImageShift2MDlgDeleteData(void *data);
OSStatus ImageShift3MDlgDeleteData(void *data);
// Slot 8: removes every key of the table from dict; for kind 2 with the save
// switch off that is all. Otherwise writes the enabled records (distances as
// EncodedValue of tenths of a millimetre, choices as keywords) and the "_2"
// companions. 0; -50 for NULL data or dict (dict untouched).
OSStatus ImageShift1MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImageShift2MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImageShift3MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
// Slot 9: the enabled records from dict's non-empty strings; missing,
// empty or non-string values restore the default for kind 1 and leave the
// record for kind 2. Then the switches (user list first). 0; -50 for NULL
// data.
OSStatus ImageShift1MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImageShift2MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImageShift3MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
// Slot 10: *title := the "Localizable" string "ImageShift1M_Title" (2M, 3M);
// caller releases. 0; -50 for a NULL title.
OSStatus ImageShift1MDlgGetTitle(void *data, CFStringRef *title);
OSStatus ImageShift2MDlgGetTitle(void *data, CFStringRef *title);
OSStatus ImageShift3MDlgGetTitle(void *data, CFStringRef *title);
// Slot 12: the do-not-show-again switch (false without data).
Boolean ImageShift1MDlgIsSaved(void *data);
Boolean ImageShift2MDlgIsSaved(void *data);
Boolean ImageShift3MDlgIsSaved(void *data);
// The two switches: from the user list's Booleans, else (and always when
// fromUserList is false) from the customization defaults; off without
// either. 0.
OSStatus ImageShift1MDlgLoadPlist(void *data, Boolean fromUserList);
OSStatus ImageShift2MDlgLoadPlist(void *data, Boolean fromUserList);
OSStatus ImageShift3MDlgLoadPlist(void *data, Boolean fromUserList);
// The four "_2" companions into dict (the back ones from the front side when
// "BackAutoSetup" is "True", mirrored by the model's reverse setting). 0;
// -50 for NULL data or dict.
OSStatus ImageShift1MDlgSavePdeData(void *data, CFMutableDictionaryRef dict);
OSStatus ImageShift2MDlgSavePdeData(void *data, CFMutableDictionaryRef dict);
OSStatus ImageShift3MDlgSavePdeData(void *data, CFMutableDictionaryRef dict);
// One companion: the distance text as signed whole tenths of a millimetre
// (negative for "Up" and "Left", truncated toward zero), encoded for key. A
// text that is not UTF-8 of at most 255 bytes is stored as it is; a NULL
// text or key writes nothing.
void ImageShift1MWritePdeValue(void *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text,
                               CFStringRef direction);
void ImageShift2MWritePdeValue(void *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text,
                               CFStringRef direction);
void ImageShift3MWritePdeValue(void *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text,
                               CFStringRef direction);
// Rewrites a distance field's text with the unit's decimals ("5" -> "5.0"
// in millimetres, "5.00" in inches); other texts stay.
void ImageShift1MDlgFillUpBeam(PDEControlData *record);
void ImageShift2MDlgFillUpBeam(PDEControlData *record);
void ImageShift3MDlgFillUpBeam(PDEControlData *record);

#ifdef __cplusplus
}
#endif

#endif
