// Typed control-data wrappers and help tags.
#include "control_utils.h"

#include <cstring>

namespace {

// Str255 bytes use the encoding of the controls' 'text' tag.
constexpr CFStringEncoding kStr255Encoding = kCFStringEncodingMacRoman;

// Shared reader behind the Str255 getters. The bytes land directly at out + 1 and the length byte
// is written afterwards, so out is complete only once the call returns. A failed read leaves an
// empty string; a null argument returns before out is touched.
OSStatus GetStr255(ControlRef control, ResType tag, Str255 out) {
  if (control == nullptr || out == nullptr) return paramErr;
  Size actual = 0;
  // The limit is 255 and not 256 because the first byte of a Str255 is reserved for the length.
  OSStatus status = GetControlData(control, kControlEntireControl, tag, 255, out + 1, &actual);
  if (status != noErr) {
    out[0] = 0;
    return status;
  }
  if (actual < 0) actual = 0;
  // The size reported may be larger than the buffer, so it is capped before it is narrowed to one
  // byte. A reported 300 becomes 255; without the cap the cast would keep only 300 - 256 = 44.
  out[0] = static_cast<UInt8>(actual > 255 ? 255 : actual);
  return noErr;
}

// Shared writer for Str255 texts. The length byte gives the size and the data starts one byte
// later, so no terminator is needed and an empty string is passed as zero bytes.
OSStatus SetStr255(ControlRef control, ResType tag, ConstStr255Param text, Boolean draw) {
  if (control == nullptr || text == nullptr) return paramErr;
  OSStatus status = SetControlData(control, kControlEntireControl, tag, text[0], text + 1);
  if (status == noErr && draw) Draw1Control(control);
  return status;
}

// Shared reader for the CFString tags. On success the caller owns the reference in *out, which can
// still be null if the control supplied none, so callers test both the status and the pointer.
OSStatus CopyCFString(ControlRef control, ResType tag, CFStringRef *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  *out = nullptr;
  CFStringRef text = nullptr;
  // The data exchanged under these tags is the reference itself, hence the size of a pointer and
  // not of the characters.
  OSStatus status = GetControlData(control, kControlEntireControl, tag, sizeof text, &text, nullptr);
  if (status != noErr) {
    // A reference that was stored before the call failed is released here, since the caller gets
    // null and could not release it.
    if (text) CFRelease(text);
    return status;
  }
  *out = text;
  return noErr;
}

// Shared writer for the CFString tags. It passes the address of the reference and does not check
// text for null, so a caller that must refuse null does so first, as SetStaticTextCFString does.
OSStatus SetCFString(ControlRef control, ResType tag, CFStringRef text, Boolean draw) {
  if (control == nullptr) return paramErr;
  OSStatus status = SetControlData(control, kControlEntireControl, tag, sizeof text, &text);
  if (status == noErr && draw) Draw1Control(control);
  return status;
}

// Sets one or both help texts by reading the control's present help record, changing only the
// slots that were given and writing the whole record back. The minimum slot holds the main text
// and the maximum slot the extended one; type says whether the strings are literal text or keys.
OSStatus SetHelp(ControlRef control, CFStringRef mainText, CFStringRef extendedText, HMContentType type) {
  if (control == nullptr) return paramErr;
  if (mainText == nullptr && extendedText == nullptr) return noErr;
  HMHelpContentRec help;
  // Reading the old record first is what lets a call with only one text leave the other slot, the
  // tag side and the hot rectangle as they were.
  if (HMGetControlHelpContent(control, &help) != noErr) {
    // With no earlier content the record is uninitialised stack memory, so it is cleared and both
    // slots are marked empty. A slot that gets no text below then shows nothing.
    std::memset(&help, 0, sizeof help);
    help.tagSide = kHMDefaultSide;
    help.content[kHMMinimumContentIndex].contentType = kHMNoContent;
    help.content[kHMMaximumContentIndex].contentType = kHMNoContent;
  }
  // Set on both paths, so a record read back also carries the version this code is built with.
  help.version = kMacHelpVersion;
  // The strings read back are borrowed from the control, which drops them
  // while it takes the new content: hold them until it is done.
  CFStringRef held[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    HMContentType t = help.content[i].contentType;
    // The content is a union, and its tagCFString member is meaningful only for the two string
    // types. Retaining it for another type would treat unrelated bytes as an object.
    if ((t == kHMCFStringContent || t == kHMCFStringLocalizedContent) && help.content[i].u.tagCFString)
      held[i] = static_cast<CFStringRef>(CFRetain(help.content[i].u.tagCFString));
  }
  // The type is changed together with the string and only for the slot being replaced, so a
  // literal main text can stand beside a localized extended text.
  if (mainText) {
    help.content[kHMMinimumContentIndex].contentType = type;
    help.content[kHMMinimumContentIndex].u.tagCFString = mainText;
  }
  if (extendedText) {
    help.content[kHMMaximumContentIndex].contentType = type;
    help.content[kHMMaximumContentIndex].u.tagCFString = extendedText;
  }
  OSStatus status = HMSetControlHelpContent(control, &help);
  // Balances the retains above whether or not the set succeeded.
  for (CFStringRef s : held)
    if (s) CFRelease(s);
  return status;
}

}  // namespace

extern "C" {

// The length byte sets how many bytes are converted, so zero bytes inside the text are kept and a
// length of 0 gives an empty string, not null. The last argument says that the bytes carry no byte
// order mark.
CFStringRef CFStringFromStr255(ConstStr255Param text) {
  if (text == nullptr) return nullptr;
  return CFStringCreateWithBytes(kCFAllocatorDefault, text + 1, text[0], kStr255Encoding, false);
}

OSStatus GetEditTextText(ControlRef control, Str255 out) {
  return GetStr255(control, kControlEditTextTextTag, out);
}

OSStatus GetEditTextPasswordText(ControlRef control, Str255 out) {
  return GetStr255(control, kControlEditTextPasswordTag, out);
}

OSStatus CopyEditTextCFString(ControlRef control, CFStringRef *out) {
  return CopyCFString(control, kControlEditTextCFStringTag, out);
}

OSStatus CopyEditTextPasswordCFString(ControlRef control, CFStringRef *out) {
  return CopyCFString(control, kControlEditTextPasswordCFStringTag, out);
}

OSStatus SetEditTextText(ControlRef control, ConstStr255Param text, Boolean draw) {
  return SetStr255(control, kControlEditTextTextTag, text, draw);
}

OSStatus SetEditTextCFString(ControlRef control, CFStringRef text, Boolean draw) {
  return SetCFString(control, kControlEditTextCFStringTag, text, draw);
}

OSStatus SetEditTextPasswordCFString(ControlRef control, CFStringRef text, Boolean draw) {
  return SetCFString(control, kControlEditTextPasswordCFStringTag, text, draw);
}

// Both offsets travel in one record, so the control never sees a new start with an old end.
OSStatus SetEditTextSelection(ControlRef control, SInt16 start, SInt16 end) {
  if (control == nullptr) return paramErr;
  ControlEditTextSelectionRec selection = {start, end};
  OSStatus status =
      SetControlData(control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection);
  if (status == noErr) Draw1Control(control);
  return status;
}

// The offsets are read into a local record and copied out only on success; on failure the caller's
// variables keep their values.
OSStatus GetEditTextSelection(ControlRef control, SInt16 *start, SInt16 *end) {
  if (control == nullptr || start == nullptr || end == nullptr) return paramErr;
  ControlEditTextSelectionRec selection = {0, 0};
  OSStatus status = GetControlData(control, kControlEntireControl, kControlEditTextSelectionTag,
                                   sizeof selection, &selection, nullptr);
  if (status == noErr) {
    *start = selection.selStart;
    *end = selection.selEnd;
  }
  return status;
}

// Goes through the CFString tag, so clearing follows the same path and redraw rule as setting any
// other text.
OSStatus SetEditTextEmpty(ControlRef control, Boolean draw) {
  return SetCFString(control, kControlEditTextCFStringTag, CFSTR(""), draw);
}

OSStatus SetEditTextSingleLine(ControlRef control, Boolean singleLine) {
  if (control == nullptr) return paramErr;
  return SetControlData(control, kControlEntireControl, kControlEditTextSingleLineTag, sizeof singleLine,
                        &singleLine);
}

OSStatus SetEditTextKeyScriptBehavior(ControlRef control, OSType behavior) {
  if (control == nullptr) return paramErr;
  return SetControlData(control, kControlEntireControl, kControlEditTextKeyScriptBehaviorTag, sizeof behavior,
                        &behavior);
}

// The result of the set is dropped here and in SetEditTextValidationProc: only a null control is
// reported, and 0 does not show that the control accepted the procedure. What is passed is the
// address of the procedure pointer, as with other control data.
OSStatus SetEditTextUnicodePostUpdateProc(ControlRef control, EditUnicodePostUpdateUPP proc) {
  if (control == nullptr) return paramErr;
  SetControlData(control, kControlEntireControl, kControlEditUnicodeTextPostUpdateProcTag, sizeof proc, &proc);
  return noErr;
}

OSStatus SetEditTextValidationProc(ControlRef control, ControlEditTextValidationUPP proc) {
  if (control == nullptr) return paramErr;
  SetControlData(control, kControlEntireControl, kControlEditTextValidationProcTag, sizeof proc, &proc);
  return noErr;
}

// Asks for the size alone, so no buffer is needed and the 255 byte limit of GetEditTextText does
// not apply. *out is untouched on failure.
OSStatus GetEditTextTextLength(ControlRef control, SInt32 *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  Size size = 0;
  OSStatus status = GetControlDataSize(control, kControlEntireControl, kControlEditTextTextTag, &size);
  if (status == noErr) *out = static_cast<SInt32>(size);
  return status;
}

OSStatus GetEditTextCFStringLength(ControlRef control, SInt32 *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  Size size = 0;
  OSStatus status = GetControlDataSize(control, kControlEntireControl, kControlEditTextCFStringTag, &size);
  if (status == noErr) *out = static_cast<SInt32>(size);
  return status;
}

// Parsing stops at the first character that is not part of the number: "12 pt" gives 12. A number
// too large for 32 bits gives the largest or smallest SInt32. Since 0 also stands for failure,
// callers that must tell the cases apart need the text itself.
SInt32 GetEditTextIntValue(ControlRef control) {
  CFStringRef text = nullptr;
  if (CopyEditTextCFString(control, &text) != noErr || text == nullptr) return 0;
  SInt32 value = CFStringGetIntValue(text);
  CFRelease(text);
  return value;
}

// A read that fails counts as empty, so a true result does not prove that the field could be read.
Boolean IsEmptyEditText(ControlRef control) {
  CFStringRef text = nullptr;
  if (CopyEditTextCFString(control, &text) != noErr || text == nullptr) return true;
  Boolean empty = CFStringGetLength(text) == 0;
  CFRelease(text);
  return empty;
}

OSStatus GetStaticTextText(ControlRef control, Str255 out) {
  return GetStr255(control, kControlStaticTextTextTag, out);
}

OSStatus CopyStaticTextCFString(ControlRef control, CFStringRef *out) {
  return CopyCFString(control, kControlStaticTextCFStringTag, out);
}

OSStatus SetStaticTextText(ControlRef control, ConstStr255Param text, Boolean draw) {
  return SetStr255(control, kControlStaticTextTextTag, text, draw);
}

// Stricter than its edit text counterpart: null is refused here because SetCFString would hand it
// on to the control.
OSStatus SetStaticTextCFString(ControlRef control, CFStringRef text, Boolean draw) {
  if (text == nullptr) return paramErr;
  return SetCFString(control, kControlStaticTextCFStringTag, text, draw);
}

OSStatus GetStaticTextTextHeight(ControlRef control, SInt16 *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  return GetControlData(control, kControlEntireControl, kControlStaticTextTextHeightTag, sizeof *out, out,
                        nullptr);
}

// The control stores the opposite of what the caller passes, so the flag is inverted here and
// inverted back in GetProgressIndicatorState. Both must change together.
OSStatus SetProgressIndicatorState(ControlRef control, Boolean determinate) {
  if (control == nullptr) return paramErr;
  Boolean indeterminate = !determinate;
  return SetControlData(control, kControlEntireControl, kControlProgressBarIndeterminateTag, sizeof indeterminate,
                        &indeterminate);
}

OSStatus GetProgressIndicatorState(ControlRef control, Boolean *determinate) {
  if (control == nullptr || determinate == nullptr) return paramErr;
  Boolean indeterminate = false;
  OSStatus status = GetControlData(control, kControlEntireControl, kControlProgressBarIndeterminateTag,
                                   sizeof indeterminate, &indeterminate, nullptr);
  if (status == noErr) *determinate = !indeterminate;
  return status;
}

OSStatus GetPopupButtonMenuRef(ControlRef control, MenuRef *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  MenuRef menu = nullptr;
  OSStatus status =
      GetControlData(control, kControlEntireControl, kControlPopupButtonMenuRefTag, sizeof menu, &menu, nullptr);
  *out = status == noErr ? menu : nullptr;
  return status;
}

// Call it after items were added to or removed from the menu, so that the control's range covers
// them. Item numbers start at 1: five items give the range 1 to 5. A null control is caught by
// GetPopupButtonMenuRef.
OSStatus SyncPopupButtonToMenu(ControlRef control) {
  MenuRef menu = nullptr;
  OSStatus status = GetPopupButtonMenuRef(control, &menu);
  if (status != noErr) return status;
  // A pop-up without a menu is treated like one with an empty menu, and the call still succeeds.
  UInt16 count = menu ? CountMenuItems(menu) : 0;
  if (count > 0) {
    SetControl32BitMinimum(control, 1);
    SetControl32BitMaximum(control, count);
  } else {
    SetControl32BitMinimum(control, 0);
    SetControl32BitMaximum(control, 0);
  }
  return noErr;
}

OSStatus SetIconControlResourceID(ControlRef control, SInt16 resourceID) {
  if (control == nullptr) return paramErr;
  OSStatus status =
      SetControlData(control, kControlEntireControl, kControlIconResourceIDTag, sizeof resourceID, &resourceID);
  if (status == noErr) Draw1Control(control);
  return status;
}

ControlID MakeControlID(OSType signature, SInt32 id) {
  ControlID controlID = {signature, id};
  return controlID;
}

// ids and types are parallel arrays and must each hold at least count entries; entry i of both
// describes one column.
void AddDataBrowserColumnsIfNone(ControlRef browser, const DataBrowserPropertyID ids[],
                                 const DataBrowserPropertyType types[], UInt32 count) {
  UInt32 columns = 0;
  // A count that cannot be read is treated like an existing set of columns: nothing is added. The
  // null test comes first so that the query is not made without a browser.
  if (!browser || GetDataBrowserTableViewColumnCount(browser, &columns) != 0 || columns != 0) return;
  for (UInt32 i = 0; i < count; ++i) {
    // Clearing the descriptor for each column leaves the header fields not set below, such as the
    // title and the widths, at zero.
    DataBrowserListViewColumnDesc desc = {};
    desc.propertyDesc = {ids[i], types[i], kDataBrowserDefaultPropertyFlags};
    desc.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
    // Appending keeps the columns in array order. A column that is refused does not stop the ones
    // after it.
    AddDataBrowserListViewColumn(browser, &desc, kDataBrowserListViewAppendColumn);
  }
}

// The flags name the fields to be used, so size, style, colours and alignment in the zeroed record
// are ignored and not applied as zeros.
OSStatus SetControlThemeFont(ControlRef control, SInt16 font) {
  if (!control) return paramErr;
  ControlFontStyleRec style = {};
  style.flags = kControlUseFontMask;
  style.font = font;
  return SetControlData(control, kControlEntireControl, kControlFontStyleTag, sizeof style, &style);
}

OSStatus SetControlTooltipMessage(ControlRef control, CFStringRef mainText, CFStringRef extendedText) {
  return SetHelp(control, mainText, extendedText, kHMCFStringContent);
}

// Differs from SetControlTooltipMessage only in the content type, which makes the Help Manager
// look the strings up instead of showing them as they are.
OSStatus SetControlTooltipLocalizableKey(ControlRef control, CFStringRef mainKey, CFStringRef extendedKey) {
  return SetHelp(control, mainKey, extendedKey, kHMCFStringLocalizedContent);
}

}  // extern "C"
