// The three small windows of the device information window: the version
// window; the advanced settings with the SNMP read community the
// administrator stores for every device query; the Wake-on-LAN settings with
// the printer's MAC address, which the filter uses to wake the printer.
// The community and the Wake-on-LAN settings live in the queue's
// administrator list and are written only when the user may write it.
//
// Include as "device/device_subwindows.h" (include dir pdekit/).
#ifndef PDEKIT_DEVICE_DEVICE_SUBWINDOWS_H
#define PDEKIT_DEVICE_DEVICE_SUBWINDOWS_H

#include "carbon.h"
#include "cf.h"
#include "mib_tables.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0, -1 when no version window is configured, or the window error.
OSStatus DeviceViewOpenVersionWindow(DeviceView *view);
OSStatus DeviceViewCloseVersionWindow(DeviceView *view);
OSStatus DeviceViewUpdateVersionWindow(DeviceView *view);
Boolean DeviceViewIsVersionWindowOpen(DeviceView *view);

OSStatus DeviceViewOpenAdvancedSettingWindow(DeviceView *view);
// save: store the typed community first (OK); Cancel keeps what was stored.
OSStatus DeviceViewCloseAdvancedSettingWindow(DeviceView *view, Boolean save);
OSStatus DeviceViewUpdateAdvancedSettingWindow(DeviceView *view);
Boolean DeviceViewIsAdvancedSettingWindowOpen(DeviceView *view);

OSStatus DeviceViewOpenWakeOnLanWindow(DeviceView *view);
OSStatus DeviceViewCloseWakeOnLanWindow(DeviceView *view, Boolean save);
OSStatus DeviceViewUpdateWakeOnLanWindow(DeviceView *view);
Boolean DeviceViewIsWakeOnLanWindowOpen(DeviceView *view);

// The text between the first two double quotes of the PPD's "*FileVersion:"
// line; NULL without it.
CFStringRef GetPpdVersionArgument(PMPrintSession session);
// The first line of the session's PPD file that contains pattern: true, and
// the rest after the pattern into buffer (when it fits size).
Boolean GetppdLineArgument(const char *pattern, char *buffer, UInt32 size, PMPrintSession session);

// A typed MAC address in the stored form: six parts of two lower-case
// hexadecimal digits joined by ":" ("0:1B:2c:3:4:5" -> "00:1b:2c:03:04:05").
// NULL for an empty text or one that is not six parts of one or two
// hexadecimal digits.
CFStringRef CreateNormalizedMacAddress(CFStringRef text);
// New "%02x:...": the printer's MAC address read from the entry's OID; NULL
// when the read fails.
CFStringRef CreateMacAddressByMIB(DeviceView *view);
SnmpNoneConditionStruct *CreateSnmpMacAddressStructArgument(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
