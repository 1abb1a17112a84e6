/*
 * Converts the middle-server form between a _MiddleServerSetting record and a property-list
 * dictionary, and keeps that dictionary under one key of the admin property list. Loading goes
 * from the whole record down through the control list and the screen to one reader per control
 * kind; saving follows the same tree with matching writers. Both directions end in
 * stMyGetDictionary and stMySetDictionary, which convert single fields. A reader leaves a field as
 * it was when its key is missing or has another type, so a record must be zero-filled before
 * loading. Keys and encodings have to agree between a reader and its writer.
 */
#include "middle_server_store.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "store/store.h"

namespace {

// Shown texts use UTF-8 and identifiers ASCII. An identifier with any other character fails to
// convert on reading, and its field then keeps its old content.
constexpr UInt32 kUTF8 = kCFStringEncodingUTF8;
constexpr UInt32 kASCII = kCFStringEncodingASCII;

// Gives null for a null dictionary, a missing key or a value of another type, so readers can
// descend step by step with one test at the end. The result is borrowed from the parent and must
// not be released.
CFDictionaryRef SubDict(CFDictionaryRef dict, CFStringRef key) {
  if (!dict) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}

// Follows the rules of SubDict, for an array.
CFArrayRef SubArray(CFDictionaryRef dict, CFStringRef key) {
  if (!dict) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  return v && CFGetTypeID(v) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(v) : nullptr;
}

// The index must lie below the array's count, which the calling loops ensure. An element that is
// no dictionary gives null, and the loops skip it.
CFDictionaryRef DictAt(CFArrayRef a, CFIndex i) {
  CFTypeRef v = CFArrayGetValueAtIndex(a, i);
  return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}

// The caller owns the result. The callbacks make the dictionary retain its keys and values, which
// is what lets Put give up its own reference.
CFMutableDictionaryRef NewDict() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Sets and releases a sub-dictionary or array.
void Put(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef owned) {
  // A null arrives here when a text could not be made into a string. It must not reach
  // CFDictionarySetValue, whose callbacks would try to retain it; the key is simply not set.
  if (!owned) return;
  CFDictionarySetValue(dict, key, owned);
  CFRelease(owned);
}

// T is deduced as the whole character array, so sizeof gives the full field, such as 16 for an Id.
// A plain pointer would give the size of the pointer instead.
template <class T>
void GetText(CFDictionaryRef d, CFStringRef key, T &field, UInt32 enc = kUTF8) {
  stMyGetDictionary(d, key, field, sizeof field, kLAPIDictString, enc);
}
template <class T>
void SetText(CFMutableDictionaryRef d, CFStringRef key, const T &field, UInt32 enc = kUTF8) {
  stMySetDictionary(d, key, field, sizeof field, kLAPIDictString, enc);
}
// Derives the field kind from size and sign: SInt8 gives S8, UInt8 gives U8, two bytes give S16
// and the rest S64. Use it for fields of 1, 2 or 8 bytes only: a 4-byte field would be taken for
// S64, which the reader refuses and for which the writer would read 8 bytes.
template <class T>
constexpr UInt32 FieldKind() {
  if constexpr (sizeof(T) == 1) return std::is_signed_v<T> ? kLAPIFieldS8 : kLAPIFieldU8;
  else if constexpr (sizeof(T) == 2) return kLAPIFieldS16;
  else return kLAPIFieldS64;
}
template <class T>
void GetNum(CFDictionaryRef d, CFStringRef key, T &field) {
  stMyGetDictionary(d, key, &field, sizeof field, kLAPIDictNumber, FieldKind<T>());
}
template <class T>
void SetNum(CFMutableDictionaryRef d, CFStringRef key, const T &field) {
  stMySetDictionary(d, key, &field, sizeof field, kLAPIDictNumber, FieldKind<T>());
}

// A decimal text field of the record, as a number of the form and back.
void GetDecimalText(CFDictionaryRef d, CFStringRef key, char (&field)[8]) {
  CFTypeRef v = d ? CFDictionaryGetValue(d, key) : nullptr;
  // A missing key or a value that is no number leaves the text untouched, which is empty in a
  // fresh record.
  if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return;
  SInt32 n = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n);
  // The field has room for seven characters and the terminator; snprintf cuts anything longer, so
  // 12345678 would become "1234567".
  snprintf(field, sizeof field, "%d", static_cast<int>(n));
}
void SetDecimalText(CFMutableDictionaryRef d, CFStringRef key, const char (&field)[8]) {
  // strnlen stops at the end of the field even without a terminator, and the string copy supplies
  // the terminator that strtol needs.
  std::string text(field, strnlen(field, sizeof field));
  // Leading zeros are lost and a text without digits counts as 0: "08" is stored as 8, an empty
  // text as 0.
  SInt32 n = static_cast<SInt32>(strtol(text.c_str(), nullptr, 10));
  CFNumberRef num = CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
  Put(d, key, num);
}

void GetSelectionList(CFDictionaryRef d, _SelectionList *list) {
  CFDictionaryRef sl = SubDict(d, CFSTR("selectionList"));
  if (!sl) return;
  // The count is taken as the form states it, independent of how many entries the array below
  // really has.
  GetNum(sl, CFSTR("arraySize"), list->ArraySize);
  CFArrayRef a = SubArray(sl, CFSTR("selection"));
  if (!a) return;
  CFIndex n = CFArrayGetCount(a);
  // The slot index advances only for entries that are dictionaries, so a bad entry leaves no gap:
  // dictionary, number, dictionary fills slots 0 and 1. The second limit keeps a long array from
  // running past the 20 slots.
  for (CFIndex i = 0, at = 0; i < n && at < static_cast<CFIndex>(std::size(list->Selection)); ++i) {
    CFDictionaryRef e = DictAt(a, i);
    if (!e) continue;
    GetText(e, CFSTR("id"), list->Selection[at].Id, kASCII);
    GetText(e, CFSTR("name"), list->Selection[at].Name);
    ++at;
  }
}

void SetSelectionList(CFMutableDictionaryRef d, const _SelectionList *list) {
  CFMutableDictionaryRef sl = NewDict();
  SetNum(sl, CFSTR("arraySize"), list->ArraySize);
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // Limits the loop to the room in the record, since ArraySize can be up to 255: a count of 30
  // writes 20 entries.
  size_t n = list->ArraySize < std::size(list->Selection) ? list->ArraySize : std::size(list->Selection);
  for (size_t i = 0; i < n; ++i) {
    CFMutableDictionaryRef e = NewDict();
    SetText(e, CFSTR("id"), list->Selection[i].Id, kASCII);
    SetText(e, CFSTR("name"), list->Selection[i].Name);
    CFArrayAppendValue(a, e);
    // The array has retained the entry, so the reference from NewDict is dropped here; without
    // this each entry would leak.
    CFRelease(e);
  }
  Put(sl, CFSTR("selection"), a);
  Put(d, CFSTR("selectionList"), sl);
}

// Serves both the string selection and the search string control, which have the same member
// names. The caller must pass a non-null control; a null dictionary is caught by SubDict.
template <class T>
void GetListButtonControl(CFDictionaryRef d, CFStringRef key, T *c) {
  CFDictionaryRef s = SubDict(d, key);
  if (!s) return;
  GetText(s, CFSTR("value"), c->Value);
  GetNum(s, CFSTR("listType"), c->ListType);
  if (CFDictionaryRef lb = SubDict(s, CFSTR("listButton"))) {
    GetText(lb, CFSTR("id"), c->ListButton.Id, kASCII);
    GetText(lb, CFSTR("name"), c->ListButton.Name);
  }
  GetNum(s, CFSTR("keyBoardType"), c->KeyBoardType);
  GetNum(s, CFSTR("min"), c->Min);
  GetNum(s, CFSTR("max"), c->Max);
}

// Writes the keys that GetListButtonControl reads. Neither pointer is tested here, so the callers
// do it first.
template <class T>
void SetListButtonControl(CFMutableDictionaryRef d, CFStringRef key, const T *c) {
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("value"), c->Value);
  SetNum(s, CFSTR("listType"), c->ListType);
  CFMutableDictionaryRef lb = NewDict();
  SetText(lb, CFSTR("id"), c->ListButton.Id, kASCII);
  SetText(lb, CFSTR("name"), c->ListButton.Name);
  Put(s, CFSTR("listButton"), lb);
  SetNum(s, CFSTR("keyBoardType"), c->KeyBoardType);
  SetNum(s, CFSTR("min"), c->Min);
  SetNum(s, CFSTR("max"), c->Max);
  Put(d, key, s);
}

}  // namespace

// Copies one value into a field only when its type, and for numbers also the field size, fits the
// request. In every other case the destination is not touched, which lets readers call it without
// checking for missing keys.
void stMyGetDictionary(CFDictionaryRef dict, CFStringRef key, void *destination, size_t size, SInt32 kind,
                       UInt32 encodingOrField) {
  if (!dict || !key || !destination || !size) return;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  if (!v) return;
  if (kind == kLAPIDictString) {
    if (CFGetTypeID(v) != CFStringGetTypeID()) return;
    // The text is converted in a temporary buffer because a failed conversion may leave part of it
    // behind. A text that does not fit is dropped whole, not cut: a 16-byte field takes 15 ASCII
    // characters, and with 16 it keeps its old content.
    std::string tmp(size, '\0');
    if (!CFStringGetCString(static_cast<CFStringRef>(v), tmp.data(), static_cast<CFIndex>(size), encodingOrField))
      return;
    // Copies the full size, so the new text replaces the whole field and its terminator comes
    // along.
    memcpy(destination, tmp.data(), size);
    return;
  }
  // A boolean is not a number to Core Foundation and is refused here, so toggles are read
  // separately.
  if (kind != kLAPIDictNumber || CFGetTypeID(v) != CFNumberGetTypeID()) return;
  SInt64 n = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n);
  switch (encodingOrField) {
    case kLAPIFieldU8: {
      // The size has to match the kind, or the copy would write past the field or fill just part
      // of it.
      if (size != 1) return;
      // Only the low byte is kept, so a stored 300 would be read as 44.
      UInt8 x = static_cast<UInt8>(n);
      memcpy(destination, &x, 1);
      break;
    }
    case kLAPIFieldS8: {
      if (size != 1) return;
      SInt8 x = static_cast<SInt8>(n);
      memcpy(destination, &x, 1);
      break;
    }
    case kLAPIFieldS16: {
      if (size != 2) return;
      SInt16 x = static_cast<SInt16>(n);
      memcpy(destination, &x, 2);
      break;
    }
    case kLAPIFieldS64: {
      if (size != 8) return;
      // Cutting to 32 bits and widening again keeps the sign, so a stored 4294967295 is read as
      // -1, in line with what the writer can store.
      SInt64 x = static_cast<SInt32>(n);  // the form holds 32 bits
      memcpy(destination, &x, 8);
      break;
    }
    default:
      break;
  }
}

// Counterpart of stMyGetDictionary. For numbers the kind alone decides how many bytes are read
// from the source, and size is only tested for zero, so the field must really have the width of
// its kind.
void stMySetDictionary(CFMutableDictionaryRef dict, CFStringRef key, const void *source, size_t size, SInt32 kind,
                       UInt32 encodingOrField) {
  if (!dict || !key || !source || !size) return;
  CFTypeRef value = nullptr;
  if (kind == kLAPIDictString) {
    const char *s = static_cast<const char *>(source);
    // Bounds the text by the field size, so a field filled to its last byte is not read beyond its
    // end.
    std::string text(s, strnlen(s, size));
    value = CFStringCreateWithCString(nullptr, text.c_str(), encodingOrField);
  } else if (kind == kLAPIDictNumber) {
    SInt32 n = 0;
    switch (encodingOrField) {
      case kLAPIFieldU8: n = *static_cast<const UInt8 *>(source); break;
      case kLAPIFieldS8: n = *static_cast<const SInt8 *>(source); break;
      case kLAPIFieldS16: {
        SInt16 x;
        // memcpy reads the value without requiring the untyped source to be aligned.
        memcpy(&x, source, 2);
        n = x;
        break;
      }
      case kLAPIFieldS64: {
        SInt64 x;
        memcpy(&x, source, 8);
        // Keeps the low 32 bits: 4294967301 is stored as 5, while -1 stays -1.
        n = static_cast<SInt32>(x);
        break;
      }
      default: return;
    }
    value = CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
  }
  // The value is still null if the text could not be converted or the kind is unknown. Put then
  // does nothing, so an entry already under the key remains.
  Put(dict, key, value);
}

// Despite the ending of its name, this reads from the dictionary into the record, as the other
// MyGet functions do. It sets Type, so it has to run before the kind of a control is looked at.
void MyGetLAPIControlCommonToDict(CFDictionaryRef d, _Control *c) {
  if (!d || !c) return;
  GetNum(d, CFSTR("name"), c->Name);
  GetNum(d, CFSTR("usageType"), c->UsageType);
  GetNum(d, CFSTR("editType"), c->EditType);
  GetNum(d, CFSTR("type"), c->Type);
  GetText(d, CFSTR("customName"), c->CustomName);
  GetText(d, CFSTR("message"), c->Message);
  GetText(d, CFSTR("id"), c->Id, kASCII);
}
void MySetLAPIControlCommonToDict(CFMutableDictionaryRef d, const _Control *c) {
  if (!d || !c) return;
  SetNum(d, CFSTR("name"), c->Name);
  SetNum(d, CFSTR("usageType"), c->UsageType);
  SetNum(d, CFSTR("editType"), c->EditType);
  SetNum(d, CFSTR("type"), c->Type);
  SetText(d, CFSTR("customName"), c->CustomName);
  SetText(d, CFSTR("message"), c->Message);
  SetText(d, CFSTR("id"), c->Id, kASCII);
}

// The dictionary may be null, as SubDict accepts that. Without the sub-dictionary the control
// stays as it is.
void MyGetLAPIControlStringToDict(CFDictionaryRef d, _StringControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("stringControl"));
  if (!s || !c) return;
  GetText(s, CFSTR("value"), c->Value);
  GetNum(s, CFSTR("displayType"), c->DisplayType);
  GetNum(s, CFSTR("keyBoardType"), c->KeyBoardType);
  GetNum(s, CFSTR("min"), c->Min);
  GetNum(s, CFSTR("max"), c->Max);
}
// Builds the sub-dictionary completely and then hands it to Put, which releases it; the other
// control writers end the same way.
void MySetLAPIControlStringToDict(CFMutableDictionaryRef d, const _StringControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("value"), c->Value);
  SetNum(s, CFSTR("displayType"), c->DisplayType);
  SetNum(s, CFSTR("keyBoardType"), c->KeyBoardType);
  SetNum(s, CFSTR("min"), c->Min);
  SetNum(s, CFSTR("max"), c->Max);
  Put(d, CFSTR("stringControl"), s);
}

void MyGetLAPIControlNumericToDict(CFDictionaryRef d, _NumericControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("numericControl"));
  if (!s || !c) return;
  GetNum(s, CFSTR("value"), c->Value);
  GetNum(s, CFSTR("displayType"), c->DisplayType);
  GetNum(s, CFSTR("inputType"), c->InputType);
  GetNum(s, CFSTR("min"), c->Min);
  GetNum(s, CFSTR("max"), c->Max);
}
// Value, Min and Max pass through the 32-bit number of the form, so limits outside that range do
// not survive a save and load.
void MySetLAPIControlNumericToDict(CFMutableDictionaryRef d, const _NumericControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  SetNum(s, CFSTR("value"), c->Value);
  SetNum(s, CFSTR("displayType"), c->DisplayType);
  SetNum(s, CFSTR("inputType"), c->InputType);
  SetNum(s, CFSTR("min"), c->Min);
  SetNum(s, CFSTR("max"), c->Max);
  Put(d, CFSTR("numericControl"), s);
}

void MyGetLAPIControlToggleToDict(CFDictionaryRef d, _ToggleControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("toggleControl"));
  if (!s || !c) return;
  CFTypeRef v = CFDictionaryGetValue(s, CFSTR("value"));
  // The form holds a true boolean here, which GetNum would refuse. A number under this key is
  // ignored and Value stays unchanged.
  if (v && CFGetTypeID(v) == CFBooleanGetTypeID()) c->Value = CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? 1 : 0;
  GetText(s, CFSTR("trueButtonName"), c->TrueButtonName);
  GetText(s, CFSTR("falseButtonName"), c->FalseButtonName);
}
void MySetLAPIControlToggleToDict(CFMutableDictionaryRef d, const _ToggleControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  // Set directly and not through Put: the boolean constants are not owned here, and Put would
  // release them.
  CFDictionarySetValue(s, CFSTR("value"), c->Value == 1 ? kCFBooleanTrue : kCFBooleanFalse);
  SetText(s, CFSTR("trueButtonName"), c->TrueButtonName);
  SetText(s, CFSTR("falseButtonName"), c->FalseButtonName);
  Put(d, CFSTR("toggleControl"), s);
}

void MyGetLAPIControlDateAndTimeToDict(CFDictionaryRef d, _DateAndTimeControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("dateAndTimeControl"));
  if (!s || !c) return;
  // The date lies one level deeper than the display settings, and the time zone one deeper again.
  // Each level may be missing on its own without stopping the fields after it.
  if (CFDictionaryRef v = SubDict(s, CFSTR("value"))) {
    GetNum(v, CFSTR("year"), c->Value.Year);
    GetDecimalText(v, CFSTR("month"), c->Value.Month);
    GetDecimalText(v, CFSTR("day"), c->Value.Day);
    GetDecimalText(v, CFSTR("hour"), c->Value.Hour);
    GetDecimalText(v, CFSTR("minute"), c->Value.Minute);
    if (CFDictionaryRef tz = SubDict(v, CFSTR("timeZone"))) {
      GetDecimalText(tz, CFSTR("hour"), c->Value.TimeZone.Hour);
      GetDecimalText(tz, CFSTR("minute"), c->Value.TimeZone.Minute);
    }
  }
  GetNum(s, CFSTR("displayType"), c->DisplayType);
  GetNum(s, CFSTR("defaultType"), c->DefaultType);
}
void MySetLAPIControlDateAndTimeToDict(CFMutableDictionaryRef d, const _DateAndTimeControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  CFMutableDictionaryRef v = NewDict();
  SetNum(v, CFSTR("year"), c->Value.Year);
  SetDecimalText(v, CFSTR("month"), c->Value.Month);
  SetDecimalText(v, CFSTR("day"), c->Value.Day);
  SetDecimalText(v, CFSTR("hour"), c->Value.Hour);
  SetDecimalText(v, CFSTR("minute"), c->Value.Minute);
  // Month, day, hour, minute and the zone parts are always written as numbers, so empty texts come
  // back as "0" after a load.
  CFMutableDictionaryRef tz = NewDict();
  SetDecimalText(tz, CFSTR("hour"), c->Value.TimeZone.Hour);
  SetDecimalText(tz, CFSTR("minute"), c->Value.TimeZone.Minute);
  Put(v, CFSTR("timeZone"), tz);
  Put(s, CFSTR("value"), v);
  SetNum(s, CFSTR("displayType"), c->DisplayType);
  SetNum(s, CFSTR("defaultType"), c->DefaultType);
  Put(d, CFSTR("dateAndTimeControl"), s);
}

void MyGetLAPIControlTextToDict(CFDictionaryRef d, _TextControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("textControl"));
  if (!s || !c) return;
  GetText(s, CFSTR("value"), c->Value);
}
void MySetLAPIControlTextToDict(CFMutableDictionaryRef d, const _TextControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("value"), c->Value);
  Put(d, CFSTR("textControl"), s);
}

void MyGetLAPIControlStaticSelectionToDict(CFDictionaryRef d, _StaticSelectionControl *c) {
  CFDictionaryRef s = SubDict(d, CFSTR("staticSelectionControl"));
  if (!s || !c) return;
  // The chosen value goes through ASCII like the identifiers in the selection list.
  GetText(s, CFSTR("value"), c->Value, kASCII);
  GetNum(s, CFSTR("listType"), c->ListType);
  GetSelectionList(s, &c->SelectionList);
}
void MySetLAPIControlStaticSelectionToDict(CFMutableDictionaryRef d, const _StaticSelectionControl *c) {
  if (!d || !c) return;
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("value"), c->Value, kASCII);
  SetNum(s, CFSTR("listType"), c->ListType);
  SetSelectionList(s, &c->SelectionList);
  Put(d, CFSTR("staticSelectionControl"), s);
}

void MyGetLAPIControlStringSelectionToDict(CFDictionaryRef d, _StringSelectionControl *c) {
  if (c) GetListButtonControl(d, CFSTR("stringSelectionControl"), c);
}
void MySetLAPIControlStringSelectionToDict(CFMutableDictionaryRef d, const _StringSelectionControl *c) {
  // Both pointers are tested here because the shared template uses them unchecked.
  if (d && c) SetListButtonControl(d, CFSTR("stringSelectionControl"), c);
}
void MyGetLAPIControlSearchStringToDict(CFDictionaryRef d, _SearchStringControl *c) {
  if (c) GetListButtonControl(d, CFSTR("searchStringControl"), c);
}
void MySetLAPIControlSearchStringToDict(CFMutableDictionaryRef d, const _SearchStringControl *c) {
  if (d && c) SetListButtonControl(d, CFSTR("searchStringControl"), c);
}

// Fills the control slots in the order of the form. Slots beyond the entries found are not
// cleared, so the list is expected to be zero-filled.
void MyGetLAPIControlListToDict(CFDictionaryRef d, _ControlList *list) {
  CFDictionaryRef s = SubDict(d, CFSTR("controlList"));
  if (!s || !list) return;
  GetNum(s, CFSTR("arraySize"), list->ArraySize);
  CFArrayRef a = SubArray(s, CFSTR("control"));
  if (!a) return;
  CFIndex n = CFArrayGetCount(a);
  // Counts slots apart from array positions, as in GetSelectionList, and stops at the 100 slots of
  // the record.
  for (CFIndex i = 0, at = 0; i < n && at < static_cast<CFIndex>(std::size(list->Control)); ++i) {
    CFDictionaryRef e = DictAt(a, i);
    if (!e) continue;
    _Control &c = list->Control[at++];
    // Must come before the switch, because it fills the Type that the switch tests. A form without
    // a type leaves it 0 in a fresh record, which matches no case.
    MyGetLAPIControlCommonToDict(e, &c);
    switch (c.Type) {
      case kLAPIControlString: MyGetLAPIControlStringToDict(e, &c.StringControl); break;
      case kLAPIControlNumeric: MyGetLAPIControlNumericToDict(e, &c.NumericControl); break;
      case kLAPIControlToggle: MyGetLAPIControlToggleToDict(e, &c.ToggleControl); break;
      case kLAPIControlDateAndTime: MyGetLAPIControlDateAndTimeToDict(e, &c.DateAndTimeControl); break;
      case kLAPIControlText: MyGetLAPIControlTextToDict(e, &c.TextControl); break;
      case kLAPIControlStaticSelection: MyGetLAPIControlStaticSelectionToDict(e, &c.StaticSelectionControl); break;
      case kLAPIControlStringSelection: MyGetLAPIControlStringSelectionToDict(e, &c.StringSelectionControl); break;
      case kLAPIControlSearchString: MyGetLAPIControlSearchStringToDict(e, &c.SearchStringControl); break;
      // A kind without a case keeps its slot, with the common fields alone.
      default: break;
    }
  }
}
void MySetLAPIControlListToDict(CFMutableDictionaryRef d, const _ControlList *list) {
  if (!d || !list) return;
  CFMutableDictionaryRef s = NewDict();
  SetNum(s, CFSTR("arraySize"), list->ArraySize);
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // A negative count becomes zero before the cast. Cast directly, -1 would turn into a huge size,
  // and the limit below would then write all 100 slots.
  size_t n = list->ArraySize < 0 ? 0 : static_cast<size_t>(list->ArraySize);
  if (n > std::size(list->Control)) n = std::size(list->Control);
  for (size_t i = 0; i < n; ++i) {
    const _Control &c = list->Control[i];
    CFMutableDictionaryRef e = NewDict();
    MySetLAPIControlCommonToDict(e, &c);
    // Writes just the member that Type selects. The cases must match those of the reading switch,
    // or a control would lose its content between save and load.
    switch (c.Type) {
      case kLAPIControlString: MySetLAPIControlStringToDict(e, &c.StringControl); break;
      case kLAPIControlNumeric: MySetLAPIControlNumericToDict(e, &c.NumericControl); break;
      case kLAPIControlToggle: MySetLAPIControlToggleToDict(e, &c.ToggleControl); break;
      case kLAPIControlDateAndTime: MySetLAPIControlDateAndTimeToDict(e, &c.DateAndTimeControl); break;
      case kLAPIControlText: MySetLAPIControlTextToDict(e, &c.TextControl); break;
      case kLAPIControlStaticSelection: MySetLAPIControlStaticSelectionToDict(e, &c.StaticSelectionControl); break;
      case kLAPIControlStringSelection: MySetLAPIControlStringSelectionToDict(e, &c.StringSelectionControl); break;
      case kLAPIControlSearchString: MySetLAPIControlSearchStringToDict(e, &c.SearchStringControl); break;
      default: break;
    }
    CFArrayAppendValue(a, e);
    CFRelease(e);
  }
  Put(s, CFSTR("control"), a);
  Put(d, CFSTR("controlList"), s);
}

void MyGetLAPIScreenlinkButtonToDict(CFDictionaryRef d, _LinkButtonList *list) {
  CFDictionaryRef s = SubDict(d, CFSTR("linkButtonList"));
  if (!s || !list) return;
  GetNum(s, CFSTR("arraySize"), list->ArraySize);
  CFArrayRef a = SubArray(s, CFSTR("linkButton"));
  if (!a) return;
  CFIndex n = CFArrayGetCount(a);
  // The record has room for three buttons; further ones in the form are ignored.
  for (CFIndex i = 0, at = 0; i < n && at < static_cast<CFIndex>(std::size(list->LinkButton)); ++i) {
    CFDictionaryRef e = DictAt(a, i);
    if (!e) continue;
    GetText(e, CFSTR("id"), list->LinkButton[at].Id, kASCII);
    GetText(e, CFSTR("name"), list->LinkButton[at].Name);
    GetNum(e, CFSTR("entry"), list->LinkButton[at].Entry);
    ++at;
  }
}
void MySetLAPIScreenlinkButtonToDict(CFMutableDictionaryRef d, const _LinkButtonList *list) {
  if (!d || !list) return;
  CFMutableDictionaryRef s = NewDict();
  SetNum(s, CFSTR("arraySize"), list->ArraySize);
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // Keeps the loop inside the three slots even when ArraySize says more.
  size_t n = list->ArraySize < std::size(list->LinkButton) ? list->ArraySize : std::size(list->LinkButton);
  for (size_t i = 0; i < n; ++i) {
    CFMutableDictionaryRef e = NewDict();
    SetText(e, CFSTR("id"), list->LinkButton[i].Id, kASCII);
    SetText(e, CFSTR("name"), list->LinkButton[i].Name);
    SetNum(e, CFSTR("entry"), list->LinkButton[i].Entry);
    CFArrayAppendValue(a, e);
    CFRelease(e);
  }
  Put(s, CFSTR("linkButton"), a);
  Put(d, CFSTR("linkButtonList"), s);
}

void MyGetLAPIScreenAuthenticationToDict(CFDictionaryRef d, _Authentication *a) {
  CFDictionaryRef s = SubDict(d, CFSTR("authentication"));
  if (!s || !a) return;
  GetText(s, CFSTR("title"), a->Title);
  // The extension setting is optional in the form; without it the title alone is read.
  if (CFDictionaryRef e = SubDict(s, CFSTR("extensionSetting"))) {
    GetText(e, CFSTR("id"), a->ExtensionSetting.Id, kASCII);
    GetNum(e, CFSTR("type"), a->ExtensionSetting.Type);
    GetText(e, CFSTR("name"), a->ExtensionSetting.Name);
  }
}
void MySetLAPIScreenAuthenticationToDict(CFMutableDictionaryRef d, const _Authentication *a) {
  if (!d || !a) return;
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("title"), a->Title);
  CFMutableDictionaryRef e = NewDict();
  SetText(e, CFSTR("id"), a->ExtensionSetting.Id, kASCII);
  SetNum(e, CFSTR("type"), a->ExtensionSetting.Type);
  SetText(e, CFSTR("name"), a->ExtensionSetting.Name);
  Put(s, CFSTR("extensionSetting"), e);
  Put(d, CFSTR("authentication"), s);
}

void MyGetLAPIScreenToDict(CFDictionaryRef d, _Screen *screen) {
  CFDictionaryRef s = SubDict(d, CFSTR("screen"));
  if (!s || !screen) return;
  GetText(s, CFSTR("id"), screen->Id, kASCII);
  GetText(s, CFSTR("message"), screen->Message);
  GetNum(s, CFSTR("type"), screen->Type);
  // The buttons and the authentication part lie inside the screen dictionary, so both readers get
  // s and not the outer dictionary.
  MyGetLAPIScreenlinkButtonToDict(s, &screen->LinkButtonList);
  MyGetLAPIScreenAuthenticationToDict(s, &screen->Authentication);
}
void MySetLAPIScreenToDict(CFMutableDictionaryRef d, const _Screen *screen) {
  if (!d || !screen) return;
  CFMutableDictionaryRef s = NewDict();
  SetText(s, CFSTR("id"), screen->Id, kASCII);
  SetText(s, CFSTR("message"), screen->Message);
  SetNum(s, CFSTR("type"), screen->Type);
  MySetLAPIScreenlinkButtonToDict(s, &screen->LinkButtonList);
  MySetLAPIScreenAuthenticationToDict(s, &screen->Authentication);
  Put(d, CFSTR("screen"), s);
}

// Returns -1 only when both arguments are null. With just one of them null it returns 0 and
// converts nothing, so 0 does not prove that the record was filled.
SInt32 MyLAPIConvertDictToData(CFDictionaryRef dict, _MiddleServerSetting *record) {
  if (!dict && !record) return -1;
  if (!dict || !record) return 0;
  GetText(dict, CFSTR("language"), record->Language, kASCII);
  MyGetLAPIControlListToDict(dict, &record->ControlList);
  MyGetLAPIScreenToDict(dict, &record->Screen);
  return 0;
}

// On success the caller owns the new dictionary and must release it. A null record returns -1
// without touching the output, so the caller should set it to null beforehand.
SInt32 MyLAPIConvertDataToDict(const _MiddleServerSetting *record, CFMutableDictionaryRef *dict) {
  if (!record) return -1;
  if (!dict) return 0;
  *dict = NewDict();
  if (!*dict) return 0;
  SetText(*dict, CFSTR("language"), record->Language);
  MySetLAPIControlListToDict(*dict, &record->ControlList);
  MySetLAPIScreenToDict(*dict, &record->Screen);
  return 0;
}

// Hands the caller a record made with calloc, to be released with free. When it returns false, the
// output pointer has not been changed.
Boolean LoadCustomLinkAPIStruct(PMPrintSession session, _MiddleServerSetting **record) {
  if (!record) return false;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return false;
  // The value is borrowed from the admin dictionary, which therefore has to live until the
  // conversion is done.
  CFTypeRef data = CFDictionaryGetValue(admin, kLAPIIntermediateDataKey);
  Boolean found = false;
  if (data && CFGetTypeID(data) == CFDictionaryGetTypeID()) {
    // The zero fill matters: the readers skip missing keys, and those fields must then read as
    // empty texts and zeros.
    auto *r = static_cast<_MiddleServerSetting *>(calloc(1, sizeof(_MiddleServerSetting)));
    if (r) {
      MyLAPIConvertDictToData(static_cast<CFDictionaryRef>(data), r);
      *record = r;
      found = true;
    }
  }
  // The record holds copies of all texts and numbers, so nothing in it refers to the dictionary
  // released here.
  CFRelease(admin);
  return found;
}

// Reads the whole admin dictionary, replaces the one entry and writes everything back, so that the
// other entries are kept. The result tells whether the form was put into the dictionary.
Boolean SaveCustomLinkAPIStruct(PMPrintSession session, const _MiddleServerSetting *record) {
  CFStringRef path =
      CreateAdminPListPathString(PDECoreGetPPDProductNameArgument(session), PDECoreGetPrintQueueNameArgument(session));
  if (!path) return false;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) {
    CFRelease(path);
    return false;
  }
  CFMutableDictionaryRef form = nullptr;
  Boolean set = false;
  // The result alone is not enough, since 0 is also returned when no dictionary could be created;
  // form is then null.
  if (MyLAPIConvertDataToDict(record, &form) == 0 && form) {
    CFDictionarySetValue(admin, kLAPIIntermediateDataKey, form);
    // The admin dictionary has retained the form, so the reference from the converter is given up
    // here.
    CFRelease(form);
    set = true;
  }
  // Runs even when no form was set; the admin dictionary is then written back as it was read.
  WriteDictionaryToPlistFile(admin, path);
  CFRelease(admin);
  CFRelease(path);
  return set;
}
