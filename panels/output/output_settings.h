// The Output panel's settings store: which keys live in the ticket (1), the
// user list (2) and the administrator list (3), the administrator's policies,
// the administrator controls' save and load, the name-server resets and the
// move of enciphered values to a new custom key.
#pragma once

#include "framework/ts_framework.h"

class TSSubWindow;

// The administrator's keys that the ticket carries as copies of the list.
extern const CFStringRef kOutputAdminPolicyKeys[];
extern const int kOutputAdminPolicyKeyCount;

// ---- Policies ----
BOOL IsPopupAuthenticationEnableArgument(TSSessionRef session);
BOOL IsPopupAccountTrackEnableArgument(TSSessionRef session);
BOOL IsPopupSecurePrintEnableArgument(TSSessionRef session);
BOOL IsMainAuthenticationEnableArgument(TSSessionRef session);
BOOL IsMainAccountTrackEnableArgument(TSSessionRef session);
BOOL IsNameServerEnableArgument(TSSessionRef session);
BOOL IsSecurePrintSaveEnableArgument(TSSessionRef session);
// "ID" 0, "IDPW" 1, anything else -1.
int UtilOutput_IsSecurePrintMode(TSSessionRef session);
BOOL bJudgementPrinterTypeByAccountTrackArgument(TSSessionRef session);

// ---- Administrator settings ----
// The dialog's values into the administrator list, when it is writable.
void UtilOutput_AdminSaveToAdminPlist(TSSubWindow *dialog, TSSessionRef session);
void UtilOutput_AdminSaveValues(TSDictionaryRef container, int type, TSControlTableRef table,
                                const SInt32 *controlIDs, SInt32 count, TSSessionRef session);
void UtilOutput_AdminLoadFromAdminPlist(TSControlTableRef table, const SInt32 *controlIDs, SInt32 count,
                                        TSSessionRef session);
BOOL UtilOutput_IsIntermediateServerOn2Off(TSDictionaryRef container);
void UtilOutput_AdminIntermediatePublicSet2OnArgument(TSSessionRef session);
void UtilOutput_NameServerSetDefault(TSSessionRef session);
void UtilOutput_AdminReplaceCustomAESTicket(TSSessionRef session, CFStringRef oldKey, CFStringRef newKey);
void UtilOutput_AdminReplaceCustomAESTicketDict(TSDictionaryRef container, CFStringRef oldKey, CFStringRef newKey,
                                                TSSessionRef session);
// Overwrites the ticket's administrator keys from the administrator list
// (Sync from the ticket), so an edited preset cannot drop the policies.
void UtilOutput_ReimposeAdminPolicies(TSSessionRef session);

// ---- Icons ----
void DrawOutputIconArgument(TSSessionRef session, appkit::View *iconControl, int kind);
