// The device information window: the printer's model name, the PPD's
// installable options with the value each has (the queue's, or the last one
// read from the printer), the printer picture, the current input tray and
// output bin, and the button that reads the installed options behind a wait
// dialog. A read that succeeds marks the options whose printer value differs
// from the queue's and is kept as "InstallableOptions" in the user list.
//
// The option list (5003) is the toolbox's data browser with one row per
// option; its item-data callback answers from the option records.
//
// Include as "device/device_window.h" (include dir pdekit/).
#ifndef PDEKIT_DEVICE_DEVICE_WINDOW_H
#define PDEKIT_DEVICE_DEVICE_WINDOW_H

#include "carbon.h"
#include "cf.h"
#include "core/core_parts.h"
#include "device_picture.h"
#include "mib_tables.h"
#include "printing.h"

enum { kDeviceControlCount = 19 };
// Positions in kDeviceControlTable (and view->controls).
enum {
  kDeviceCtlList = 0,      // 5003 'datb'
  kDeviceCtlPicture,       // 5054 'pict'
  kDeviceCtlInputSlot,     // 5031
  kDeviceCtlOutputBin,     // 5041
  kDeviceCtlModelName,     // 5000
  kDeviceCtlStatic,        // 5002
  kDeviceCtlMessage,       // 5021
  kDeviceCtlButton5006,
  kDeviceCtlButton5007,
  kDeviceCtlVersion,       // 5008
  kDeviceCtlAdvanced,      // 5009
  kDeviceCtlWakeOnLan,     // 5011
  kDeviceCtlRead,          // 5010
  kDeviceCtlWarning,       // 5022 'icon'
  kDeviceCtlSeparator1,
  kDeviceCtlSeparator2,
  kDeviceCtlGroupSlot,     // 5030
  kDeviceCtlGroupBin,      // 5040
  kDeviceCtlGroup          // 5020
};

typedef struct DeviceControlRow {
  SInt32 controlID;
  OSType kind;
} DeviceControlRow;

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceControlRow kDeviceControlTable[kDeviceControlCount];

// 0; -1 when only the version window was opened or the window is already
// open; or the window-creation error (the window stays closed).
OSStatus DeviceViewOpenWindowArgument(DeviceView *view, PMPrintSession session);
OSStatus DeviceViewCloseWindow(DeviceView *view);
OSStatus DeviceViewUpdateWindow(DeviceView *view);
Boolean DeviceViewIsWindowOpen(DeviceView *view);
// Takes the window's controls by kDeviceControlTable; 0 or -50.
OSStatus DeviceViewEmbedControls(DeviceView *view);
// Removes all rows and adds one per installable option (PPD order).
OSStatus DeviceViewBrowserAddItem(DeviceView *view);
// The list's item-data callback for row (1 to n): get requests of 'cate'
// (option text; *icon the warning icon path when the row is marked) and
// 'opva' (value text). New strings; set requests succeed with no effect;
// -4979 for another property.
OSStatus DeviceViewBrowserSetGetItemData(DeviceView *view, SInt32 row, OSType property, Boolean setValue,
                                         CFStringRef *text, CFStringRef *icon);
OSStatus DeviceViewWindowEventHandler(EventHandlerCallRef handler, EventRef event, void *userData);
// 0 after a successful read, -1 otherwise.
OSStatus DeviceViewRefreshOptionInfo(DeviceView *view);
// Device reachable: connection type 0 or 1, sysObjectID.0 answered as an
// OBJECT IDENTIFIER and the model check passes.
Boolean DeviceViewEnableToAccess(PMPrintSession session);
// Copies the UTF-8 bytes and terminator of string when they fit in size,
// counting whole characters; true on success.
Boolean GetUTF8String(CFStringRef string, char *buffer, CFIndex size);

// ---- The device part of the core (device_part.cc) ----------------------------------------
// The device window record of each print dialog, kept in the core's
// context: created on first use (create true), freed by DeviceViewForget.
DeviceView *DeviceViewForSession(PMPrintSession session, Boolean create);
void DeviceViewForget(PMPrintSession session);
// The device button of the core frame opens the device window (run modal
// before 10.3); while it is open the button is disabled, Return or Enter
// makes the print button close it instead of printing, Escape is taken, and
// Cancel closes it (unless the core holds it). The window goes when the
// print dialog closes the pane.
extern const PDECorePartOps kDeviceViewPart;

#ifdef __cplusplus
}
#endif

#endif
