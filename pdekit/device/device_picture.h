// The printer picture of the device window: a stack of image files chosen by
// the values of the installable options (as read from the printer, else the
// PPD's default) and of other ticket settings. The model's customization list
// says which files belong to which value under "PrinterInfo"/"Main".
//
// Include as "device/device_picture.h" (include dir pdekit/).
#ifndef PDEKIT_DEVICE_DEVICE_PICTURE_H
#define PDEKIT_DEVICE_DEVICE_PICTURE_H

#include "carbon.h"
#include "cf.h"
#include "mib_tables.h"
#include "printing.h"

// The event parameter that carries the CGContextRef of the window's port
// into the picture's draw handler.
enum : UInt32 { kDeviceViewDrawContextParam = TESSARO_FOURCC('c', 'n', 't', 'x') };

#ifdef __cplusplus
extern "C" {
#endif

// New string: the acquired value of the record whose keyword is key, else
// the PPD default choice of the installable option key; NULL when key is no
// installable option.
CFStringRef DeviceViewGetInstallableOptionValueArgument(CFStringRef key, PMPrintSession session);
// New string: the value above, else the ticket's value of key, else NULL.
CFStringRef DeviceViewGetValueArgument(CFStringRef key, PMPrintSession session);
// False when some element of guard has "CST_Key" and "CST_Value" and the
// current value of the key equals the value exactly.
Boolean CSTDevicePICT(CFArrayRef guard, PMPrintSession session);
// Layers of main/<key>/<value> into the view's picture list; false for any
// missing argument or when no file was appended.
Boolean AppendImageArray(DeviceView *view, CFDictionaryRef main, CFStringRef key, CFStringRef value,
                         CFStringRef folder);
// Walks entry/<value>: file names, "DEF_<option>_<choice>" ticket writes and
// guards. True when at least one file was appended.
Boolean AppenToArrayArgument(CFDictionaryRef entry, CFStringRef value, CFStringRef folder, CFMutableArrayRef layers,
                             PMPrintSession session);
// Empties the picture list and fills it again from "PrinterInfo"/"Main"
// (of PDECustomize.EXT.plist first); redraws control 5054 when visible.
void DeviceViewRebuildPictureLayers(DeviceView *view);
// The draw handler of the picture control 5054 (userData: the view).
OSStatus DeviceViewDrawEvent(EventHandlerCallRef handler, EventRef event, void *userData);

#ifdef __cplusplus
}
#endif

#endif
