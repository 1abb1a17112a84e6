// Waking the printer before a device read, and checking that the queue's
// printer is the model its PPD describes. These run on the wait dialog's
// worker thread before its device callback (the model check also on the main
// thread when a dialog calls it directly).
//
// Wake-on-LAN: one magic packet to the MAC address the administrator stored,
// then address checks and ICMP echoes until the printer answers. SNMP sleep
// release: models marked "Sleep2" are polled until the objects that tell
// whether they sleep show them awake (the requests are what wake them).
//
// Include as "device/wake.h" (include dir pdekit/) or "wake.h".
#ifndef PDEKIT_DEVICE_WAKE_H
#define PDEKIT_DEVICE_WAKE_H

#include "cf.h"
#include "core/pde_core.h"
#include "dialogs/wait_dialog.h"
#include "printing.h"

// The printer's model name object: hrDeviceDescr.1.
#define kPDECoreDeviceDescrOID "1.3.6.1.2.1.25.3.2.1.3.1"

// The environment variable that names another target for the magic packet
// (a dotted IPv4 address); the limited broadcast "255.255.255.255" without it.
// The filter reads the same variable.
#define kPDECoreWakeOnLanBroadcastVariable "TESSARO_WOL_BROADCAST"

// The echo test (replaceable, so tests can count the echoes they cause).
typedef Boolean (*PDECoreEchoProc)(const char *address, SInt32 timeoutMs);

extern "C" {

// Sends the magic packet when the administrator list's "WoLEnable" is "True"
// (any case) and "DestMacAddr" is there, then up to Count times ("Timeout"/
// "WakeOnLan"): waits MilliSecond when the printer has no address yet, else
// sends up to Count echoes of MilliSecond each to its address. True when an
// echo was answered; false without an address in time, without an answer,
// or when the dialog's status word says Cancel (checked after each pause and
// each unanswered echo). dialog may be NULL (nothing can cancel then).
Boolean PDECoreSendMPAndPing(WaitDialog *dialog, PMPrintSession session);

// For a "Sleep2" model with a sleep table: polls each object of the table
// until it shows the printer awake, at most "Timeout"/"Sleep2" Count polls
// MilliSecond apart. 0 awake (or nothing to do), -1 still asleep after the
// last poll, or the failed poll's SnmpQueryResult (-30870 for Cancel). The
// wait text becomes "WaitMessageWakeUp" at the first asleep answer and
// "WaitMessage" again at the end.
SInt32 PDECoreSleepReleaseByMIB(WaitDialog *dialog, PMPrintSession session);

// True when "PrinterInfo"/"ModelCheck" is off (read once per context), no PPD
// is open, or the printer's hrDeviceDescr.1 equals the PPD's ModelName byte
// for byte; false for another model or a failed read. Not cancellable.
Boolean PDECoreCheckMibPrinterModel(PDECoreContext *context);

// The wait dialog's wake-up step (kWaitDialogWakeStep): with a session,
// Wake-on-LAN and echoes when the dialog allows it and the administrator
// switched it on, else the SNMP sleep release; then the model check. 0 when
// the device callback may run.
SInt32 PDECoreWakeAndCheckDevice(WaitDialog *dialog);

// NULL restores the built-in echo test (sendEchoAndRecvReply).
void PDECoreSetEchoProc(PDECoreEchoProc proc);

}  // extern "C"

#endif
