// The field tables of the replies, one per record. Rows are written with
// the macros below so that offsets, element sizes and caps come from the
// record itself, never from a hand-written number.
#include <cstddef>
#include <iterator>

#include "lapi_types.h"
#include "reply_decoder.h"

namespace {

// A negative wish means the full extent: Cap(-1, 8) and Cap(20, 8) both give 8, Cap(3, 8) gives 3.
// The result is never negative, so no row built with it gets the decoder's uncapped -1.
constexpr SInt32 Cap(SInt32 wanted, size_t extent) {
  return wanted < 0 || static_cast<size_t>(wanted) > extent ? static_cast<SInt32>(extent) : wanted;
}

// sizeof does not evaluate its operand, so the null pointer is never followed. `f` may also be
// written as f[0], which is how the array macros get the size of one element.
#define TS_FIELD_SIZE(T, f) sizeof(((T *)nullptr)->f)
// Meaningful for array fields only. It divides the whole by one element, so a changed array length
// in the record moves the caps with it.
#define TS_EXTENT(T, f) (sizeof(((T *)nullptr)->f) / sizeof(((T *)nullptr)->f[0]))
// One value into field f, from the element of the same name or `el`.
#define VAL(T, f, type) {#f, offsetof(T, f), TS_FIELD_SIZE(T, f), 1, type, nullptr, 0}
// For a field whose element is spelled differently in the reply. The decoder compares `el`
// exactly, case included. The maximum of 1 makes an adjacent repeat of the element be skipped,
// which keeps the first value.
#define VAL_AS(el, T, f, type) {el, offsetof(T, f), TS_FIELD_SIZE(T, f), 1, type, nullptr, 0}
// Repeated values into the array f, at most `max` and never past its extent.
#define VALS(T, f, type, max) \
  {#f, offsetof(T, f), TS_FIELD_SIZE(T, f[0]), Cap(max, TS_EXTENT(T, f)), type, nullptr, 0}
// A nested element into the record f, decoded by `tab`.
#define NEST(T, f, tab) \
  {#f, offsetof(T, f), TS_FIELD_SIZE(T, f), 1, kXMLValueNested, tab, static_cast<SInt32>(std::size(tab))}
// std::size needs a real array, complete at this point, so a table has to be defined above the
// table that nests it. That is why the tables run from the innermost record outwards.
#define NEST_AS(el, T, f, tab) \
  {el, offsetof(T, f), TS_FIELD_SIZE(T, f), 1, kXMLValueNested, tab, static_cast<SInt32>(std::size(tab))}
// Element i of the run lands at offsetof(f) + i * sizeof(f[0]), and `tab` must describe the type
// of f[0]; no compile-time check ties the two together.
#define NESTS(T, f, tab, max)                                                                    \
  {#f, offsetof(T, f), TS_FIELD_SIZE(T, f[0]), Cap(max, TS_EXTENT(T, f)), kXMLValueNested, tab, \
   static_cast<SInt32>(std::size(tab))}

// ---- authentication capability
const XMLToStructRow XMLToStruct_AuthenticationServerInfo_in_AuthCapability[] = {
    VAL(_AuthenticationServerInfo_in_AuthCapability, Index, kXMLValueSInt16),
    VAL(_AuthenticationServerInfo_in_AuthCapability, ServerName, kXMLValueText),
};
// ArraySize is the number the reply states, stored as sent. The decoder does not compare it with
// the entries it took, which stop at 20 or the array's extent, so a loop over the entries needs
// the extent as a second limit.
const XMLToStructRow XMLToStruct_AuthenticationServerInfoList_in_AuthCapability[] = {
    VAL(_AuthenticationServerInfoList_in_AuthCapability, ArraySize, kXMLValueSInt16),
    NESTS(_AuthenticationServerInfoList_in_AuthCapability, AuthenticationServerInfo_in_AuthCapability,
          XMLToStruct_AuthenticationServerInfo_in_AuthCapability, 20),
};
// Row order is free, since each child element is looked up by name. A child with no row is passed
// over, and a row with no child leaves its field at the zero set before decoding.
const XMLToStructRow XMLToStruct_AuthCapability[] = {
    VAL(LAPIAuthCapability, EntryEnable, kXMLValueBoolean),
    VAL(LAPIAuthCapability, MaxEntry, kXMLValueSInt64),
    VAL(LAPIAuthCapability, MaxAuth, kXMLValueSInt64),
    VAL(LAPIAuthCapability, MaxTrack, kXMLValueSInt64),
    VAL(LAPIAuthCapability, AuthType, kXMLValueText),
    NEST(LAPIAuthCapability, AuthenticationServerInfoList_in_AuthCapability,
         XMLToStruct_AuthenticationServerInfoList_in_AuthCapability),
    VAL(LAPIAuthCapability, TrackType, kXMLValueText),
    VAL(LAPIAuthCapability, Public, kXMLValueBoolean),
    VAL(LAPIAuthCapability, BoxAdmin, kXMLValueBoolean),
    VAL(LAPIAuthCapability, MiddleServerRenewalFlag, kXMLValueSInt64),
};

// ---- printer encryption setting
const XMLToStructRow XMLToStruct_PrinterEncryptionSetting_Main[] = {
    VAL(LAPIPrinterEncryptionSetting, Type, kXMLValueText),
    VAL(LAPIPrinterEncryptionSetting, EncryptionWord, kXMLValueText),
};
// The nested element fills the record from its start.
const XMLToStructRow XMLToStruct_PrinterEncryptionSetting[] = {
    {"PrinterEncryptionSetting", 0, sizeof(LAPIPrinterEncryptionSetting), 1, kXMLValueNested,
     XMLToStruct_PrinterEncryptionSetting_Main,
     static_cast<SInt32>(std::size(XMLToStruct_PrinterEncryptionSetting_Main))},
};

// ---- middle-server setting
const XMLToStructRow XMLToStruct_StringControl[] = {
    VAL(_StringControl, Value, kXMLValueText),       VAL(_StringControl, DisplayType, kXMLValueUInt8),
    VAL(_StringControl, KeyBoardType, kXMLValueUInt8), VAL(_StringControl, Min, kXMLValueUInt8),
    VAL(_StringControl, Max, kXMLValueUInt8),
};
// Value, Min and Max are signed decimals, so "-5" arrives as -5. The two type fields are single
// bytes and also accept a 0x prefix.
const XMLToStructRow XMLToStruct_NumericControl[] = {
    VAL(_NumericControl, Value, kXMLValueSInt64),      VAL(_NumericControl, Min, kXMLValueSInt64),
    VAL(_NumericControl, Max, kXMLValueSInt64),        VAL(_NumericControl, DisplayType, kXMLValueUInt8),
    VAL(_NumericControl, InputType, kXMLValueUInt8),
};
// Value becomes 1 for "true" and 0 otherwise; a missing Value element therefore reads the same as
// false.
const XMLToStructRow XMLToStruct_ToggleControl[] = {
    VAL(_ToggleControl, Value, kXMLValueBoolean),
    VAL(_ToggleControl, TrueButtonName, kXMLValueText),
    VAL(_ToggleControl, FalseButtonName, kXMLValueText),
};
// Kept as text, so a sign or a leading zero survives: "+09" stays "+09".
const XMLToStructRow XMLToStruct_TimeZone[] = {
    VAL(_TimeZone, Hour, kXMLValueText),
    VAL(_TimeZone, Minute, kXMLValueText),
};
// Year alone is converted to a number. The other parts stay text, so a month sent as "08" keeps
// its zero and its code must convert it before doing arithmetic.
const XMLToStructRow XMLToStruct_Value[] = {
    VAL(_Value, Year, kXMLValueSInt16), VAL(_Value, Month, kXMLValueText), VAL(_Value, Day, kXMLValueText),
    VAL(_Value, Hour, kXMLValueText),   VAL(_Value, Minute, kXMLValueText), NEST(_Value, TimeZone, XMLToStruct_TimeZone),
};
// Value is a nested record here while the other controls use the same name for a plain value. The
// names do not clash, because a table is matched against the direct children of its own element
// only.
const XMLToStructRow XMLToStruct_DateAndTimeControl[] = {
    NEST(_DateAndTimeControl, Value, XMLToStruct_Value),
    VAL(_DateAndTimeControl, DisplayType, kXMLValueUInt8),
    VAL(_DateAndTimeControl, DefaultType, kXMLValueUInt8),
};
const XMLToStructRow XMLToStruct_TextControl[] = {VAL(_TextControl, Value, kXMLValueText)};
// kXMLValueSkip accepts the element but writes nothing, so No keeps the zero from the cleared
// record whatever the reply holds.
const XMLToStructRow XMLToStruct_SelectionIcon[] = {VAL(_SelectionIcon, No, kXMLValueSkip)};
const XMLToStructRow XMLToStruct_Selection[] = {
    VAL(_Selection, Id, kXMLValueText),
    VAL(_Selection, Name, kXMLValueText),
    NEST(_Selection, Icon, XMLToStruct_SelectionIcon),
};
// At most 20 selections, fewer if the array is shorter. They have to follow one another: a
// different element between two of them sends the next one back to slot 0.
const XMLToStructRow XMLToStruct_SelectionList[] = {
    VAL(_SelectionList, ArraySize, kXMLValueUInt8),
    NESTS(_SelectionList, Selection, XMLToStruct_Selection, 20),
};
const XMLToStructRow XMLToStruct_StaticSelectionControl[] = {
    VAL(_StaticSelectionControl, Value, kXMLValueText),
    VAL(_StaticSelectionControl, ListType, kXMLValueUInt8),
    NEST(_StaticSelectionControl, SelectionList, XMLToStruct_SelectionList),
};
// Repeated plain values, not records: three adjacent Value elements fill slots 0, 1 and 2, each
// converted into one f[0]-sized slot.
const XMLToStructRow XMLToStruct_ValueList[] = {
    VAL(_ValueList, ArraySize, kXMLValueUInt8),
    VALS(_ValueList, Value, kXMLValueText, 20),
};
// Uses the same SelectionList table as the single selection above, so a change to that table
// affects both controls.
const XMLToStructRow XMLToStruct_StaticMultipleSelectionControl[] = {
    NEST(_StaticMultipleSelectionControl, ValueList, XMLToStruct_ValueList),
    VAL(_StaticMultipleSelectionControl, ListType, kXMLValueUInt8),
    NEST(_StaticMultipleSelectionControl, SelectionList, XMLToStruct_SelectionList),
};
// Describes the one Id and Name pair of _StringSelectionList, despite the Control in its name.
// There is no array here, so the control's ListButton holds a single entry.
const XMLToStructRow XMLToStruct_StringSelectionListControl[] = {
    VAL(_StringSelectionList, Id, kXMLValueText),
    VAL(_StringSelectionList, Name, kXMLValueText),
};
// Same two names as the table above, but the offsets and text sizes come from _SearchStringList.
// The tables are not interchangeable unless both records have the same layout.
const XMLToStructRow XMLToStruct_SearchStringListControl[] = {
    VAL(_SearchStringList, Id, kXMLValueText),
    VAL(_SearchStringList, Name, kXMLValueText),
};
// The element matched is "KeyBoarType", spelled so, and it fills KeyBoardType. An element spelled
// "KeyBoardType" would be ignored here, although XMLToStruct_StringControl does match that
// spelling.
const XMLToStructRow XMLToStruct_StringSelectionControl[] = {
    VAL(_StringSelectionControl, Value, kXMLValueText),
    VAL(_StringSelectionControl, ListType, kXMLValueUInt8),
    NEST(_StringSelectionControl, ListButton, XMLToStruct_StringSelectionListControl),
    VAL_AS("KeyBoarType", _StringSelectionControl, KeyBoardType, kXMLValueUInt8),
    VAL(_StringSelectionControl, Min, kXMLValueUInt8),
    VAL(_StringSelectionControl, Max, kXMLValueUInt8),
};
// Mirrors the string selection table, with the same "KeyBoarType" spelling, but takes its offsets
// from its own record.
const XMLToStructRow XMLToStruct_SearchStringControl[] = {
    VAL(_SearchStringControl, Value, kXMLValueText),
    VAL(_SearchStringControl, ListType, kXMLValueUInt8),
    NEST(_SearchStringControl, ListButton, XMLToStruct_SearchStringListControl),
    VAL_AS("KeyBoarType", _SearchStringControl, KeyBoardType, kXMLValueUInt8),
    VAL(_SearchStringControl, Min, kXMLValueUInt8),
    VAL(_SearchStringControl, Max, kXMLValueUInt8),
};
// Each control kind has its own sub-record. Type does not steer the decoding: whichever kind
// elements are present get filled, and the sub-records of the others stay zero.
const XMLToStructRow XMLToStruct_Control[] = {
    VAL(_Control, Name, kXMLValueUInt8),
    VAL(_Control, UsageType, kXMLValueUInt8),
    VAL(_Control, EditType, kXMLValueUInt8),
    VAL(_Control, Type, kXMLValueUInt8),
    VAL(_Control, CustomName, kXMLValueText),
    VAL(_Control, Message, kXMLValueText),
    VAL(_Control, Id, kXMLValueText),
    NEST(_Control, StringControl, XMLToStruct_StringControl),
    NEST(_Control, NumericControl, XMLToStruct_NumericControl),
    NEST(_Control, ToggleControl, XMLToStruct_ToggleControl),
    NEST(_Control, DateAndTimeControl, XMLToStruct_DateAndTimeControl),
    NEST(_Control, TextControl, XMLToStruct_TextControl),
    NEST(_Control, StaticSelectionControl, XMLToStruct_StaticSelectionControl),
    NEST(_Control, StaticMultipleSelectionControl, XMLToStruct_StaticMultipleSelectionControl),
    NEST(_Control, StringSelectionControl, XMLToStruct_StringSelectionControl),
    NEST(_Control, SearchStringControl, XMLToStruct_SearchStringControl),
};
// Control number 101 and later ones in a run are skipped, while ArraySize still holds the number
// the reply gave.
const XMLToStructRow XMLToStruct_ControlList[] = {
    VAL(_ControlList, ArraySize, kXMLValueSInt16),
    NESTS(_ControlList, Control, XMLToStruct_Control, 100),
};
const XMLToStructRow XMLToStruct_LinkButton[] = {
    VAL(_LinkButton, Id, kXMLValueText),
    VAL(_LinkButton, Name, kXMLValueText),
    VAL(_LinkButton, Entry, kXMLValueUInt8),
};
// At most three buttons are taken. A reply with ArraySize 4 and four LinkButton elements stores 4
// in ArraySize but no fourth entry, since the run has then reached its maximum.
const XMLToStructRow XMLToStruct_LinkButtonList[] = {
    VAL(_LinkButtonList, ArraySize, kXMLValueUInt8),
    NESTS(_LinkButtonList, LinkButton, XMLToStruct_LinkButton, 3),
};
const XMLToStructRow XMLToStruct_ExtensionSetting[] = {
    VAL(_ExtensionSetting, Id, kXMLValueText),
    VAL(_ExtensionSetting, Type, kXMLValueUInt8),
    VAL(_ExtensionSetting, Name, kXMLValueText),
};
const XMLToStructRow XMLToStruct_Authentication[] = {
    VAL(_Authentication, Title, kXMLValueText),
    NEST(_Authentication, ExtensionSetting, XMLToStruct_ExtensionSetting),
};
// The nested element is matched as "Autheintication", letter for letter; one spelled
// "Authentication" would find no row and leave that part of the record zero.
const XMLToStructRow XMLToStruct_Screen[] = {
    VAL(_Screen, Id, kXMLValueText),
    VAL(_Screen, Message, kXMLValueText),
    VAL(_Screen, Type, kXMLValueUInt8),
    NEST(_Screen, LinkButtonList, XMLToStruct_LinkButtonList),
    NEST_AS("Autheintication", _Screen, Authentication, XMLToStruct_Authentication),
};
// Top of the deepest table chain: the root's children are matched here, then ControlList leads to
// Control and on to the control kinds. Each level is limited to the size of the field it fills.
const XMLToStructRow XMLToStruct_MiddleServerSetting[] = {
    VAL(_MiddleServerSetting, Language, kXMLValueText),
    NEST(_MiddleServerSetting, ControlList, XMLToStruct_ControlList),
    NEST(_MiddleServerSetting, Screen, XMLToStruct_Screen),
};

// ---- replies of the interface the panel does not ask for
using DeviceOption = decltype(LAPIDeviceInfo::Option);
// Capacity is unsigned and parsed with base 0, so "0x400" gives 1024 and a leading 0 means octal.
const XMLToStructRow XMLToStruct_InstalledCapacity[] = {
    VAL(LAPIInstalledCapacity, Installed, kXMLValueBoolean),
    VAL(LAPIInstalledCapacity, Capacity, kXMLValueUInt64),
};
const XMLToStructRow XMLToStruct_InstalledType[] = {
    VAL(LAPIInstalledType, Installed, kXMLValueBoolean),
    VAL(LAPIInstalledType, Type, kXMLValueText),
};
// Hdd and Memory share one table, as do Duplex and Adf. That holds only while both fields of a
// pair have the record type their table was written for.
const XMLToStructRow XMLToStruct_DeviceInfo_Option[] = {
    NEST(DeviceOption, Hdd, XMLToStruct_InstalledCapacity),
    NEST(DeviceOption, Memory, XMLToStruct_InstalledCapacity),
    NEST(DeviceOption, Duplex, XMLToStruct_InstalledType),
    NEST(DeviceOption, Adf, XMLToStruct_InstalledType),
};
// A single row, because the reply wraps everything in one Option element; the table mirrors that
// level instead of skipping it.
const XMLToStructRow XMLToStruct_DeviceInfo[] = {NEST(LAPIDeviceInfo, Option, XMLToStruct_DeviceInfo_Option)};

using DeviceSystem = decltype(LAPIDeviceInfoDetail::System);
using ControllerList = decltype(DeviceSystem::ControllerInfoList);
using SupportFunction = decltype(DeviceSystem::SupportFunction);
const XMLToStructRow XMLToStruct_ControllerInfo[] = {
    VAL(LAPIControllerInfo, Type, kXMLValueText),
    VAL(LAPIControllerInfo, Name, kXMLValueText),
    VAL(LAPIControllerInfo, Version, kXMLValueText),
};
// The record type has no name of its own to use here, so it is reached through the decltype alias;
// offsets and extent still follow the declaration.
const XMLToStructRow XMLToStruct_ControllerInfoList[] = {
    VAL(ControllerList, ArraySize, kXMLValueUInt8),
    NESTS(ControllerList, ControllerInfo, XMLToStruct_ControllerInfo, 5),
};
// An absent function element and one that says "false" both end as 0, so the record cannot tell
// them apart.
const XMLToStructRow XMLToStruct_SupportFunction[] = {
    VAL(SupportFunction, Copy, kXMLValueBoolean), VAL(SupportFunction, Print, kXMLValueBoolean),
    VAL(SupportFunction, Scan, kXMLValueBoolean), VAL(SupportFunction, Fax, kXMLValueBoolean),
    VAL(SupportFunction, Fax2, kXMLValueBoolean), VAL(SupportFunction, SipAdapter, kXMLValueBoolean),
    VAL(SupportFunction, Ifax, kXMLValueBoolean),
};
const XMLToStructRow XMLToStruct_DeviceInfoDetail_System[] = {
    VAL(DeviceSystem, ProductName, kXMLValueText),   VAL(DeviceSystem, ProductID, kXMLValueText),
    VAL(DeviceSystem, Oem, kXMLValueText),           VAL(DeviceSystem, SerialNumber, kXMLValueText),
    VAL(DeviceSystem, ExternalIfMode, kXMLValueText),
    NEST(DeviceSystem, ControllerInfoList, XMLToStruct_ControllerInfoList),
    NEST(DeviceSystem, SupportFunction, XMLToStruct_SupportFunction),
};
const XMLToStructRow XMLToStruct_DeviceInfoDetail[] = {
    NEST(LAPIDeviceInfoDetail, System, XMLToStruct_DeviceInfoDetail_System),
};

// Reached through the one-row table below, since these three texts sit one level down, inside the
// AuthSetting element.
const XMLToStructRow XMLToStruct_AuthSetting[] = {
    VAL(LAPIDevicePermanentSetting, CommonMode, kXMLValueText),
    VAL(LAPIDevicePermanentSetting, AuthMode, kXMLValueText),
    VAL(LAPIDevicePermanentSetting, TrackMode, kXMLValueText),
};
// Each top row decodes into the record from its start.
const XMLToStructRow XMLToStruct_DevicePermanentSetting[] = {
    {"AuthSetting", 0, sizeof(LAPIDevicePermanentSetting), 1, kXMLValueNested, XMLToStruct_AuthSetting,
     static_cast<SInt32>(std::size(XMLToStruct_AuthSetting))},
};

const XMLToStructRow XMLToStruct_FileEntry[] = {
    VAL(LAPIFileInfoEntry, No, kXMLValueUInt16),
    VAL(LAPIFileInfoEntry, Name, kXMLValueText),
};
// The row is spelled out because the element name differs from the field: each list has its own
// entry element, yet all write to the shared Entry array. Cap still holds `max` to that array's
// extent.
#define FILE_LIST(listName, entryName, max)                                                          \
  const XMLToStructRow XMLToStruct_##listName[] = {                                                 \
      VAL(LAPIFileInfo, ArraySize, kXMLValueUInt8),                                                 \
      {#entryName, offsetof(LAPIFileInfo, Entry), sizeof(LAPIFileInfoEntry),                        \
       Cap(max, TS_EXTENT(LAPIFileInfo, Entry)), kXMLValueNested, XMLToStruct_FileEntry,            \
       static_cast<SInt32>(std::size(XMLToStruct_FileEntry))},                                      \
  }
FILE_LIST(TintBlockList, TintBlock_in_TintBlockList, 8);
FILE_LIST(StampList, Stamp_in_StampList, 8);
// Asks for 20 entries where the other two lists ask for 8; if Entry is shorter than 20, its extent
// wins.
FILE_LIST(IccProfileList, IccProfile, 20);
#define FILE_TOP(listName) \
  {#listName, 0, sizeof(LAPIFileInfo), 1, kXMLValueNested, XMLToStruct_##listName, \
   static_cast<SInt32>(std::size(XMLToStruct_##listName))}
// The three rows cover the same bytes, and nothing in them records which list was decoded. The
// caller knows it from the request item. If a reply held two lists, the later would write over the
// earlier from slot 0.
const XMLToStructRow XMLToStruct_FileInfo[] = {FILE_TOP(TintBlockList), FILE_TOP(StampList), FILE_TOP(IccProfileList)};

// sizeof(record) is both the number of bytes cleared and the limit for the decoding.
// GetStructFromRes takes a void pointer, so its caller must pass exactly this record type.
#define RES(root, item, record, table) \
  {root, item, sizeof(record), table, static_cast<SInt32>(std::size(table))}

}  // namespace

// Root and request item must both match. The "m:" prefix is part of the compared text, so the
// caller passes the name with it. The items of one reply share a table because its elements, not
// the item, decide what is filled. The extern declaration in the included header gives this const
// array external linkage.
const ResTableRow resTable[] = {
    RES("m:AppResGetAuthCapability", -1, LAPIAuthCapability, XMLToStruct_AuthCapability),
    RES("m:AppResGetMiddleServerSetting", -1, _MiddleServerSetting, XMLToStruct_MiddleServerSetting),
    RES("m:AppResGetPrinterEncryptionSetting", -1, LAPIPrinterEncryptionSetting,
        XMLToStruct_PrinterEncryptionSetting),
    RES("m:AppResGetDeviceInfo", kLAPIReqItemOption, LAPIDeviceInfo, XMLToStruct_DeviceInfo),
    RES("m:AppResGetDeviceInfoDetail", kLAPIReqItemSystem, LAPIDeviceInfoDetail, XMLToStruct_DeviceInfoDetail),
    RES("m:AppResGetDevicePermanentSetting", kLAPIReqItemAuthentication, LAPIDevicePermanentSetting,
        XMLToStruct_DevicePermanentSetting),
    RES("m:AppResGetDevicePermanentSetting", kLAPIReqItemPrint, LAPIDevicePermanentSetting,
        XMLToStruct_DevicePermanentSetting),
    RES("m:AppResGetDevicePermanentSetting", kLAPIReqItemHeaderFooter, LAPIDevicePermanentSetting,
        XMLToStruct_DevicePermanentSetting),
    RES("m:AppResGetFileInfo", kLAPIReqItemTintBlack, LAPIFileInfo, XMLToStruct_FileInfo),
    RES("m:AppResGetFileInfo", kLAPIReqItemStamp, LAPIFileInfo, XMLToStruct_FileInfo),
    RES("m:AppResGetFileInfo", kLAPIReqItemIccProfile, LAPIFileInfo, XMLToStruct_FileInfo),
};
// Taken from the array, so a row added above is searched without any further change.
const SInt32 resTableCount = static_cast<SInt32>(std::size(resTable));
