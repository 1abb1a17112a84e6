// Records, result codes and arguments of the printer's web-service client.
//
// Every record is a plain structure of fixed-size fields; texts are
// NUL-terminated UTF-8 (identifiers ASCII) and at most one byte shorter
// than their field. Records are allocated zero-filled by whoever owns them.
#pragma once

#include "cf.h"

// Result codes of the client.
enum {
  // Zero is the one success value, so a caller can test any result against it. The converters of
  // middle_server_store.cc return 0 or -1 instead, and -1 is not a code of this list.
  kLAPISuccess = 0,
  kLAPIUnknownErr = 1,
  kLAPILinkAPIOff = 2,
  kLAPIInvalidVersion = 3,
  kLAPILinkAPIErr = 4,
  kLAPIIllegalRequest = 5,
  kLAPITimeout = 6,
  kLAPIInternetNameNotResolved = 7,
  kLAPIInternetCannotConnect = 8,
  kLAPIHTTPInvalidServerResponse = 9,
  kLAPIVersionNotSupported = 10,
};

// Request items.
enum {
  kLAPIReqItemSystem = 1,
  kLAPIReqItemOption = 2,
  kLAPIReqItemAuthentication = 3,
  kLAPIReqItemPrint = 4,
  kLAPIReqItemHeaderFooter = 5,
  kLAPIReqItemTintBlack = 6,
  kLAPIReqItemStamp = 7,
  kLAPIReqItemIccProfile = 8,
};

// ---- Middle-server setting ------------------------------------------------------
struct _SelectionIcon { SInt8 No; };
// Id is an ASCII identifier and Name a UTF-8 text. The stored form carries just these two, so Icon
// stays zero in a loaded record.
struct _Selection { char Id[16]; char Name[256]; _SelectionIcon Icon; };
// ArraySize is a plain byte and can hold more than the 20 entries there is room for, so a loop
// over Selection has to stop at the smaller of the two.
struct _SelectionList { UInt8 ArraySize; _Selection Selection[20]; };
struct _StringControl { char Value[128]; UInt8 DisplayType, KeyBoardType, Min, Max; };
// The 64-bit members are narrowed to 32 bits when the form is stored: 4294967301 comes back as 5.
struct _NumericControl { SInt64 Value; UInt8 DisplayType; UInt8 InputType; SInt64 Min; SInt64 Max; };
// Value counts as true just when it is exactly 1; the store writes any other value as false.
struct _ToggleControl { UInt8 Value; char TrueButtonName[32]; char FalseButtonName[32]; };
struct _TimeZone { char Hour[8]; char Minute[8]; };
// Year is a number, while the other parts are decimal texts of at most seven characters. The store
// turns them into numbers and back, so "08" returns as "8" and an empty text as "0".
struct _Value { SInt16 Year; char Month[8], Day[8], Hour[8], Minute[8]; _TimeZone TimeZone; };
struct _DateAndTimeControl { _Value Value; UInt8 DisplayType; UInt8 DefaultType; };
struct _TextControl { char Value[256]; };
struct _StaticSelectionControl { char Value[16]; UInt8 ListType; _SelectionList SelectionList; };
struct _ValueList { UInt8 ArraySize; char Value[16][32]; };
struct _StaticMultipleSelectionControl { _ValueList ValueList; UInt8 ListType; _SelectionList SelectionList; };
struct _StringSelectionList { char Id[16]; char Name[32]; };
typedef _StringSelectionList _SearchStringList;
// The member names match those of _SearchStringControl, because the store handles both through one
// template; rename a member in both or in neither.
struct _StringSelectionControl {
  char Value[128]; UInt8 ListType; _StringSelectionList ListButton; UInt8 KeyBoardType, Min, Max;
};
struct _SearchStringControl {
  char Value[128]; UInt8 ListType; _SearchStringList ListButton; UInt8 KeyBoardType, Min, Max;
};
// The control members stand side by side instead of in a union, and Type tells which of them
// counts. The others keep the zeros of the allocation.
struct _Control {
  UInt8 Name;
  char CustomName[32];
  char Message[256];
  char Id[16];
  UInt8 UsageType;
  UInt8 EditType;
  UInt8 Type;
  _StringControl StringControl;
  _NumericControl NumericControl;
  _ToggleControl ToggleControl;
  _DateAndTimeControl DateAndTimeControl;
  _TextControl TextControl;
  _StaticSelectionControl StaticSelectionControl;
  _StaticMultipleSelectionControl StaticMultipleSelectionControl;
  _StringSelectionControl StringSelectionControl;
  _SearchStringControl SearchStringControl;
};
// ArraySize is signed, and the store takes a negative count as zero. One _Control is over 11,000
// bytes, since it holds two selection lists of 5,461 bytes each, so the 100 slots pass one
// megabyte and the record belongs on the heap.
struct _ControlList { SInt16 ArraySize; _Control Control[100]; };
struct _LinkButton { char Id[16]; char Name[32]; UInt8 Entry; };
struct _LinkButtonList { UInt8 ArraySize; _LinkButton LinkButton[3]; };
struct _ExtensionSetting { char Id[16]; UInt8 Type; char Name[32]; };
struct _Authentication { char Title[128]; _ExtensionSetting ExtensionSetting; };
struct _Screen {
  char Id[16]; char Message[512]; UInt8 Type; _LinkButtonList LinkButtonList; _Authentication Authentication;
};
struct _MiddleServerSetting { char Language[32]; _ControlList ControlList; _Screen Screen; };

// Control kinds of _Control.Type.
enum {
  // These numbers are written into the stored form and choose the reader on loading, so
  // renumbering them would make saved forms be read as other kinds.
  kLAPIControlString = 1, kLAPIControlNumeric = 2, kLAPIControlToggle = 3, kLAPIControlDateAndTime = 4,
  kLAPIControlText = 5, kLAPIControlStaticSelection = 6, kLAPIControlStaticMultipleSelection = 7,
  kLAPIControlSelection = 8, kLAPIControlStringSelection = 9, kLAPIControlSearchString = 10,
};

// ---- Replies the panel asks for -------------------------------------------------
struct _AuthenticationServerInfo_in_AuthCapability { SInt16 Index; char ServerName[32]; };
struct _AuthenticationServerInfoList_in_AuthCapability {
  SInt16 ArraySize; _AuthenticationServerInfo_in_AuthCapability AuthenticationServerInfo_in_AuthCapability[20];
};
struct LAPIAuthCapability {
  UInt8 EntryEnable;
  SInt64 MaxEntry, MaxAuth, MaxTrack;
  char AuthType[32];
  _AuthenticationServerInfoList_in_AuthCapability AuthenticationServerInfoList_in_AuthCapability;
  char TrackType[32];
  UInt8 Public, BoxAdmin;
  SInt64 MiddleServerRenewalFlag;
};
struct LAPIPrinterEncryptionSetting { char Type[32]; char EncryptionWord[32]; };

// ---- Replies of the interface the panel does not ask for (first levels) ---------
struct LAPIInstalledCapacity { UInt8 Installed; UInt64 Capacity; };
struct LAPIInstalledType { UInt8 Installed; char Type[32]; };
struct LAPIDeviceInfo {
  struct { LAPIInstalledCapacity Hdd, Memory; LAPIInstalledType Duplex, Adf; } Option;
};
struct LAPIControllerInfo { char Type[32]; char Name[64]; char Version[64]; };
struct LAPIDeviceInfoDetail {
  struct {
    char ProductName[64]; char ProductID[32]; char Oem[32]; char SerialNumber[32]; char ExternalIfMode[32];
    struct { UInt8 ArraySize; LAPIControllerInfo ControllerInfo[5]; } ControllerInfoList;
    struct { UInt8 Copy, Print, Scan, Fax, Fax2, SipAdapter, Ifax; } SupportFunction;
  } System;
};
struct LAPIDevicePermanentSetting { char CommonMode[32]; char AuthMode[32]; char TrackMode[32]; };
struct LAPIFileInfoEntry { UInt16 No; char Name[64]; };
struct LAPIFileInfo { UInt8 ArraySize; LAPIFileInfoEntry Entry[20]; };

// ---- Arguments ------------------------------------------------------------------
struct _OperatorInfo {
  SInt32 userType;  // 0 administrator, 1 user, 2 public, 3 box administrator
  const char *userName;
  const char *password;
  const char *trackName;
  const char *trackPassword;
  SInt16 serverIndex;
  const char *directServerName;
};
// The strings are bare references: copying the structure retains nothing, so whoever fills it must
// keep them alive while it is in use.
struct _ValueList_in_Login { SInt16 ArraySize; CFStringRef Value[20]; };
struct _ValueListList { SInt16 ArraySize; _ValueList_in_Login ValueList[5]; };
struct _CustomSetting { CFStringRef Id; _ValueListList ValueListList; };
struct _OffsetRange { UInt64 start; UInt64 length; };
struct _ObtainCondition { SInt32 type; _OffsetRange offsetRange; UInt64 specifiedNo; };

// Configuration record of the device description check.
struct LAPIConfiguration { UInt16 PortNo; UInt8 Ssl; UInt8 Type; };
