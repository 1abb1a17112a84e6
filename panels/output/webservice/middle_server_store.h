// The middle-server setting record in its property-list form, and the
// stored copy in the queue's administrator preference list.
#pragma once

#include "cf.h"
#include "lapi_types.h"
#include "printing.h"

// Value kinds of the field movers.
enum { kLAPIDictString = 0, kLAPIDictNumber = 1 };
// Field widths and signedness of kLAPIDictNumber.
enum { kLAPIFieldU8 = 1, kLAPIFieldS8 = 2, kLAPIFieldS16 = 3, kLAPIFieldS64 = 4 };

#define kLAPIIntermediateDataKey CFSTR("IntermediateData")
#define kLAPIIntermediateFlagKey CFSTR("IntermediateFlag")

Boolean LoadCustomLinkAPIStruct(PMPrintSession session, _MiddleServerSetting **record);
Boolean SaveCustomLinkAPIStruct(PMPrintSession session, const _MiddleServerSetting *record);
SInt32 MyLAPIConvertDictToData(CFDictionaryRef dict, _MiddleServerSetting *record);
SInt32 MyLAPIConvertDataToDict(const _MiddleServerSetting *record, CFMutableDictionaryRef *dict);

// Strings: `encodingOrField` is kCFStringEncodingUTF8 or ASCII, `size` the
// field's capacity; a text that does not fit with its NUL is not taken.
// Numbers: `encodingOrField` is one of kLAPIField... A missing key leaves
// the field untouched.
void stMyGetDictionary(CFDictionaryRef dict, CFStringRef key, void *destination, size_t size, SInt32 kind,
                       UInt32 encodingOrField);
// Numbers are written as signed 32-bit; a value that cannot be made is
// not set.
void stMySetDictionary(CFMutableDictionaryRef dict, CFStringRef key, const void *source, size_t size,
                       SInt32 kind, UInt32 encodingOrField);

// The per-part readers (fill the record) and writers (fill the dictionary).
void MyGetLAPIControlCommonToDict(CFDictionaryRef dict, _Control *control);
void MySetLAPIControlCommonToDict(CFMutableDictionaryRef dict, const _Control *control);
void MyGetLAPIControlStringToDict(CFDictionaryRef dict, _StringControl *c);
void MySetLAPIControlStringToDict(CFMutableDictionaryRef dict, const _StringControl *c);
void MyGetLAPIControlNumericToDict(CFDictionaryRef dict, _NumericControl *c);
void MySetLAPIControlNumericToDict(CFMutableDictionaryRef dict, const _NumericControl *c);
void MyGetLAPIControlToggleToDict(CFDictionaryRef dict, _ToggleControl *c);
void MySetLAPIControlToggleToDict(CFMutableDictionaryRef dict, const _ToggleControl *c);
void MyGetLAPIControlDateAndTimeToDict(CFDictionaryRef dict, _DateAndTimeControl *c);
void MySetLAPIControlDateAndTimeToDict(CFMutableDictionaryRef dict, const _DateAndTimeControl *c);
void MyGetLAPIControlTextToDict(CFDictionaryRef dict, _TextControl *c);
void MySetLAPIControlTextToDict(CFMutableDictionaryRef dict, const _TextControl *c);
void MyGetLAPIControlStaticSelectionToDict(CFDictionaryRef dict, _StaticSelectionControl *c);
void MySetLAPIControlStaticSelectionToDict(CFMutableDictionaryRef dict, const _StaticSelectionControl *c);
void MyGetLAPIControlStringSelectionToDict(CFDictionaryRef dict, _StringSelectionControl *c);
void MySetLAPIControlStringSelectionToDict(CFMutableDictionaryRef dict, const _StringSelectionControl *c);
void MyGetLAPIControlSearchStringToDict(CFDictionaryRef dict, _SearchStringControl *c);
void MySetLAPIControlSearchStringToDict(CFMutableDictionaryRef dict, const _SearchStringControl *c);
void MyGetLAPIControlListToDict(CFDictionaryRef dict, _ControlList *list);
void MySetLAPIControlListToDict(CFMutableDictionaryRef dict, const _ControlList *list);
void MyGetLAPIScreenToDict(CFDictionaryRef dict, _Screen *screen);
void MySetLAPIScreenToDict(CFMutableDictionaryRef dict, const _Screen *screen);
void MyGetLAPIScreenlinkButtonToDict(CFDictionaryRef dict, _LinkButtonList *list);
void MySetLAPIScreenlinkButtonToDict(CFMutableDictionaryRef dict, const _LinkButtonList *list);
void MyGetLAPIScreenAuthenticationToDict(CFDictionaryRef dict, _Authentication *a);
void MySetLAPIScreenAuthenticationToDict(CFMutableDictionaryRef dict, const _Authentication *a);
