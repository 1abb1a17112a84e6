// Reading and replacing the selected text of an edit field. Systems from 10.3
// on insert through the field's own tags; earlier ones splice the text here.
#include <algorithm>

#include "control_utils.h"
#include "util.h"

namespace {

// The version is held in hexadecimal digits, so 10.3 is 0x1030 and 10.2.8 is 0x1028. A plain
// comparison therefore orders the releases correctly.
bool HasInsertTags() { return GetSystemVersion() >= 0x1030; }

struct Selection {
  SInt16 start = 0;
  SInt16 end = 0;
};

// The field's text with its selection clamped into it.
OSStatus ReadTextAndSelection(ControlRef control, CFStringRef *text, Selection *selection) {
  *text = nullptr;
  // On success *text is non-null and owned by the caller, and start <= end holds within the text.
  // The callers also release *text on failure if it was set.
  OSStatus status = GetEditTextSelection(control, &selection->start, &selection->end);
  if (status != noErr) return status;
  status = CopyEditTextCFString(control, text);
  if (status != noErr) return status;
  if (*text == nullptr) return paramErr;
  // Selection offsets are 16 bits wide, so the usable length stops at 32767. A text of 40000
  // characters is handled as if only its first 32767 could be selected.
  SInt16 length = static_cast<SInt16>(std::min<CFIndex>(CFStringGetLength(*text), 32767));
  selection->start = std::clamp<SInt16>(selection->start, 0, length);
  // The end is clamped from the new start, not from 0, so end - start is never negative in the
  // ranges built from it. In a text of 10, a start of 8 with an end of 3 becomes 8 and 8.
  selection->end = std::clamp<SInt16>(selection->end, selection->start, length);
  return noErr;
}

// Restores the selection without a redraw.
void PutSelection(ControlRef control, SInt16 start, SInt16 end) {
  // The status is dropped: the callers have already settled the result they return, and a
  // misplaced caret does not change it.
  ControlEditTextSelectionRec selection = {start, end};
  SetControlData(control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection);
}

// before + inserted + after as the field's text, the caret after the insertion.
OSStatus Splice(ControlRef control, CFStringRef text, const Selection &selection, CFStringRef inserted,
                Boolean draw) {
  // Works on a copy, so the caller's text stays intact. The 0 sets no upper limit on the length,
  // which lets the insertion grow it.
  CFMutableStringRef spliced = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text);
  if (spliced == nullptr) return memFullErr;
  // With "abcdef", a selection of 2 to 4 and "XYZ" inserted, the result is "abXYZef" and the caret
  // goes to 2 + 3 = 5. An empty selection makes this a plain insertion.
  CFStringReplace(spliced, CFRangeMake(selection.start, selection.end - selection.start), inserted);
  OSStatus status = SetEditTextCFString(control, spliced, draw);
  CFRelease(spliced);
  if (status != noErr) return status;
  // The caret is set after the text because its offset counts in the new text and may lie beyond
  // the end of the old one. The sum is capped to fit 16 bits.
  SInt16 caret = static_cast<SInt16>(std::min<CFIndex>(selection.start + CFStringGetLength(inserted), 32767));
  PutSelection(control, caret, caret);
  return noErr;
}

}  // namespace

extern "C" {

// Only reads the field, unlike GetEditTextCurSelText, which changes it for a moment. An empty
// selection gives an empty string that the caller must still release.
OSStatus CopyEditTextCurSelCFString(ControlRef control, CFStringRef *out) {
  if (control == nullptr || out == nullptr) return paramErr;
  *out = nullptr;
  CFStringRef text = nullptr;
  Selection selection;
  OSStatus status = ReadTextAndSelection(control, &text, &selection);
  if (status == noErr)
    *out = CFStringCreateWithSubstring(kCFAllocatorDefault, text,
                                       CFRangeMake(selection.start, selection.end - selection.start));
  if (text) CFRelease(text);
  return status;
}

// Takes the selection as bytes by setting the selected part as the field's whole text, reading
// that back and restoring the original. The field's contents are therefore replaced twice during
// the call.
OSStatus GetEditTextCurSelText(ControlRef control, Str255 out) {
  if (control == nullptr || out == nullptr) return paramErr;
  out[0] = 0;
  CFStringRef text = nullptr;
  Selection selection;
  OSStatus status = ReadTextAndSelection(control, &text, &selection);
  // Nothing selected means out stays the empty string and the field is left alone.
  if (status != noErr || selection.start == selection.end) {
    if (text) CFRelease(text);
    return status;
  }
  // The field converts the selected part to bytes the way it converts its
  // whole text; the text and the selection are put back afterwards.
  CFStringRef part =
      CFStringCreateWithSubstring(kCFAllocatorDefault, text, CFRangeMake(selection.start, selection.end - selection.start));
  // Drawing is off for each step of the exchange, so the temporary contents are not painted by
  // this code.
  status = SetEditTextCFString(control, part, false);
  if (status == noErr) status = GetEditTextText(control, out);
  // Restoring runs even if the exchange failed, and its own status is not kept: the caller gets
  // the result of the read. The selection follows the text, since its offsets refer to the full
  // text.
  SetEditTextCFString(control, text, false);
  PutSelection(control, selection.start, selection.end);
  if (part) CFRelease(part);
  CFRelease(text);
  return status;
}

OSStatus ReplaceEditTextCurSelCFString(ControlRef control, CFStringRef text, Boolean draw) {
  if (control == nullptr || text == nullptr) return paramErr;
  // With the insert tags the field replaces its own selection, so the text is neither read nor
  // rewritten here.
  if (HasInsertTags()) {
    OSStatus status =
        SetControlData(control, kControlEntireControl, kControlEditTextInsertCFStringRefTag, sizeof text, &text);
    if (status == noErr && draw) Draw1Control(control);
    return status;
  }
  CFStringRef current = nullptr;
  Selection selection;
  OSStatus status = ReadTextAndSelection(control, &current, &selection);
  // Splice needs both the text and the clamped selection, so it runs only after a successful read;
  // current is released on either path.
  if (status == noErr) status = Splice(control, current, selection, text, draw);
  if (current) CFRelease(current);
  return status;
}

// Has the same two paths as the CFString variant. The older path needs an extra step, because the
// bytes must become a CFString before Splice can use them.
OSStatus ReplaceEditTextCurSelText(ControlRef control, ConstStr255Param text, Boolean draw) {
  if (control == nullptr || text == nullptr) return paramErr;
  if (HasInsertTags()) {
    OSStatus status =
        SetControlData(control, kControlEntireControl, kControlEditTextInsertTextBufferTag, text[0], text + 1);
    if (status == noErr && draw) Draw1Control(control);
    return status;
  }
  CFStringRef current = nullptr;
  Selection selection;
  OSStatus status = ReadTextAndSelection(control, &current, &selection);
  if (status != noErr) {
    if (current) CFRelease(current);
    return status;
  }
  // The field decodes the bytes as it decodes any text set into it.
  CFStringRef inserted = nullptr;
  // The field now holds only the new bytes. That is possible because the original text and
  // selection were saved in current and selection just before.
  status = SetEditTextText(control, text, false);
  if (status == noErr) status = CopyEditTextCFString(control, &inserted);
  if (status == noErr && inserted != nullptr) {
    // Splice builds the whole text from the saved copy, so it replaces the temporary contents and
    // no separate restore is needed on success.
    status = Splice(control, current, selection, inserted, draw);
  } else {
    // The bytes could not be set or read back, so the field gets its earlier text and selection
    // again, without a redraw.
    SetEditTextCFString(control, current, false);
    PutSelection(control, selection.start, selection.end);
  }
  if (inserted) CFRelease(inserted);
  CFRelease(current);
  return status;
}

}  // extern "C"
