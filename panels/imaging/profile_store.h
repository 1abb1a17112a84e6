// The Imaging panel's colour profile store: the printer's profile table read
// over SNMP, the model's rules on which device profiles serve as RGB source,
// destination or simulation profile, the profiles the user registered
// ("IQ-ProfileList" in the user preference list) and the usable device
// profiles not registered. The profile pop-ups of the panes and dialogs are
// extended from it.
//
// Include as "profile_store.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_PROFILE_STORE_H
#define PANELS_IMAGING_PROFILE_STORE_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/wait_dialog.h"
#include "imaging_plugin.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Profile kinds.
enum { kProfileKindRGBColor = 1, kProfileKindDestination = 2, kProfileKindSimulation = 3 };
// Entry origins.
enum { kProfileOriginNone = 0, kProfileOriginDevice = 1, kProfileOriginUser = 2 };

enum {
  kProfileMibRowMax = 20,
  kProfileTableMax = 30,
  kProfileOidSize = 128,
  kProfileNameSize = 32,
  kProfileFileNameSize = 64,
  kProfileSourceNameSize = 32,
  kProfileSourceCount = 6,
  kProfileClassMax = 8,
  kProfileColorSpaceMax = 26
};

// Column order of the base OIDs.
enum {
  kProfileOidIndex = 0,
  kProfileOidSourceType,
  kProfileOidName,
  kProfileOidFileName,
  kProfileOidClass,
  kProfileOidColorSpace,
  kProfileOidAvailability,
  kProfileOidCount
};

typedef struct ProfileTypeSpec {
  SInt32 classCount;
  SInt32 classIds[kProfileClassMax];
  SInt32 colorSpaceCount;
  SInt32 colorSpaceIds[kProfileColorSpaceMax];
} ProfileTypeSpec;

typedef struct MibProfile {
  SInt32 index;
  SInt32 profileClass;
  SInt32 sourceType;
  SInt32 colorSpace;
  char name[kProfileNameSize];
  char fileName[kProfileFileNameSize];
  UInt8 availability;
  Boolean usable[3];     // RGBColor, Destination, Simulation
  CFStringRef fileNameString;  // owned
  CFStringRef nameString;      // owned
  CFStringRef location;        // constant
} MibProfile;

typedef struct UserProfile {
  Boolean flag;
  SInt32 origin;
  CFStringRef fileName;     // owned; "" for none
  CFStringRef profileName;  // owned
  CFStringRef location;     // owned
} UserProfile;

typedef struct UserProfileTable {
  SInt32 kind;
  SInt32 count;
  UserProfile items[kProfileTableMax];
} UserProfileTable;

struct ProfileContext {
  Boolean mibEnabled;
  char baseOids[kProfileOidCount][kProfileOidSize];
  ProfileTypeSpec kindRules[3];
  char sourceNames[kProfileSourceCount][kProfileSourceNameSize];
  SInt32 rowCount;
  MibProfile rows[kProfileMibRowMax];
  CFArrayRef userProfileTypes;    // retained; NULL when absent
  CFArrayRef userProfileSources;  // retained; NULL when absent
  UserProfileTable usable[3];
  UserProfileTable driver[3];
};

// ---- Store life ----------------------------------------------------------------------
Boolean ImagePluginCreateProfileContextArgument(ImagePluginContext *context, PMPrintSession session);
void ImagePluginDeleteProfileContext(ImagePluginContext *context);
void ImagePluginLoadProfileContext(ImagePluginContext *context);
void ImagePluginSaveProfileContext(ImagePluginContext *context, CFMutableDictionaryRef userList);
ProfileContext *ImagePluginGetProfileContext(ImagePluginContext *context);

// ---- The store -------------------------------------------------------------------------
// Reads the printer's table row by row (until the first row the printer does
// not have) and rebuilds the usable tables; true when a row was read.
Boolean ProfileContextGetMibProfilesArgument(ProfileContext *store, PMPrintSession session, WaitDialog *wait);
void ProfileContextResetMIBProfiles(ProfileContext *store);
UserProfileTable *ProfileContextGetUsableProfileTable(ProfileContext *store, SInt32 kind);
UserProfileTable *ProfileContextGetDriverProfileTable(ProfileContext *store, SInt32 kind);
void ProfileContextResetUsableProfiles(ProfileContext *store);
void ProfileContextResetDriverProfiles(ProfileContext *store);
void ProfileContextResetDriverProfilesKind(ProfileContext *store);
Boolean ProfileContextReadDictionary(ProfileContext *store, CFDictionaryRef userList);
Boolean ProfileContextWriteDictionary(ProfileContext *store, CFMutableDictionaryRef dict);
Boolean ProfileContextExtendPopupButtonArgument(ProfileContext *store, SInt32 kind, PDEControlData *record,
                                                PMPrintSession session);
CFStringRef ProfileContextCreateAliasArgument(ProfileContext *store, CFStringRef fileName, CFStringRef profileName,
                                              CFStringRef location);

// ---- Tables ------------------------------------------------------------------------------
SInt32 UserProfileTableGetCount(const UserProfileTable *table);
UserProfile *UserProfileTableGetItem(UserProfileTable *table, SInt32 index);
SInt32 UserProfileTableAddItem(UserProfileTable *table, const UserProfile *source);
SInt32 UserProfileTableAddItemWithParam(UserProfileTable *table, SInt32 origin, CFStringRef fileName,
                                        CFStringRef profileName, CFStringRef location);
Boolean UserProfileTableSetItem(UserProfileTable *table, SInt32 index, const UserProfile *source);
Boolean UserProfileTableSetItemWithParam(UserProfileTable *table, SInt32 index, SInt32 origin, CFStringRef fileName,
                                         CFStringRef profileName, CFStringRef location);
void UserProfileTableDeleteItem(UserProfileTable *table, SInt32 index);
void UserProfileTableDeleteAll(UserProfileTable *table);
SInt32 UserProfileTableFindFileName(const UserProfileTable *table, SInt32 first, CFStringRef fileName);
SInt32 UserProfileTableFindProfileName(const UserProfileTable *table, SInt32 first, CFStringRef profileName);
void SetUserProfile(UserProfile *entry, Boolean flag, SInt32 origin, CFStringRef fileName, CFStringRef profileName,
                    CFStringRef location);
void CopyUserProfile(UserProfile *destination, const UserProfile *source);
void ResetUserProfile(UserProfile *entry);

// ---- Panel utilities ----------------------------------------------------------------------
IconRef GetIQIconRefArgument(CFStringRef iconFile, OSType iconType, PMPrintSession session);
Boolean QualityAdjustmentIsDownloadManagerEnable(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
