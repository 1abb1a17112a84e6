// Event handling of edit fields: every typed key is filtered by the field's
// text rules before it is inserted, pastes that would exceed the length
// limit are refused, and what was inserted (typed, pasted or committed by
// an input method) is validated again, so that a field never holds a
// character its rules refuse or more than its maximum length.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bound_internal.h"
#include "controls/control_utils.h"
#include "text/page_num_list.h"

namespace {

// Sixteen bytes hold eight UTF-16 units. KeyText sizes its buffer with this and cuts longer input
// to it, so FilterKey judges at most eight units of one key.
constexpr size_t kKeyTextMaxBytes = 16;
constexpr UniChar kYenSign = 0x00A5;
constexpr SInt16 kScriptJapanese = 1;
constexpr SInt16 kLanguageJapanese = 11;

// The input method's script and language ('tssl').
struct InputScriptLanguage {
  // GetEventParameter fills this record as raw bytes in InlineInput, so the two 16-bit fields must
  // keep their size and order.
  SInt16 script;
  SInt16 language;
};
constexpr EventParamType kTypeScriptLanguage = TESSARO_FOURCC('i', 'n', 't', 'l');
constexpr UInt16 kControlUseForeColorMask = 0x0004;

// The cap keeps the SInt16 pending sizes from wrapping negative; AfterInsertion validates only
// when the pending size is above 0. 40000 bytes are stored as 32767.
SInt16 ClampSize(size_t bytes) { return static_cast<SInt16>(std::min<size_t>(bytes, 32767)); }

bool Live(const EtxControlData *c) { return c->control && IsValidControlHandle(c->control); }

// Keeps the companion alive while its handler runs; a disposal requested
// meanwhile happens when the outermost handler returns.
class Busy {
 public:
  // The count nests because SendToControl is synchronous: while TypedKey runs, its filter event
  // enters EtxControlMainEvent again and raises the count to 2.
  explicit Busy(EtxControlData *c) : c_(c) { ++c_->busy; }
  ~Busy() {
    // Only the outermost handler frees, with the same two steps as EtxControlDeleteData. Nothing
    // may touch the companion after this destructor has run.
    if (--c_->busy == 0 && c_->deletePending) {
      ClearTextInfo(&c_->textRules);
      std::free(c_);
    }
  }
  Busy(const Busy &) = delete;
  Busy &operator=(const Busy &) = delete;

 private:
  EtxControlData *c_;
};

void Notify(EtxControlData *c, EventRef event) {
  // The callback may dispose of the companion. From then on deletePending is set or the callback
  // is NULL, and no further change is reported.
  if (c->callback && !c->deletePending) c->callback(c->control, event, c->userData);
}

// The result is the handler's own answer, which is how FilterKey's 0 or 1 gets back to TypedKey.
// If the event cannot be created the result is non-zero, so a key then passes unfiltered.
OSStatus SendToControl(ControlRef control, EventKind kind, EventRef keyEvent) {
  EventRef event = nullptr;
  if (CreateEvent(kCFAllocatorDefault, kEventClassPDEControl, kind, GetCurrentEventTime(), kEventAttributeNone,
                  &event) != noErr)
    return eventNotHandledErr;
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
  if (keyEvent) SetEventParameter(event, kEventParamEventRef, typeEventRef, sizeof keyEvent, &keyEvent);
  OSStatus result = SendEventToEventTarget(event, GetControlEventTarget(control));
  ReleaseEvent(event);
  return result;
}

// The text a key or an input-method event carries (at most 16 bytes).
std::vector<UniChar> KeyText(EventRef event) {
  std::vector<UniChar> chars(kKeyTextMaxBytes / sizeof(UniChar));
  ByteCount size = 0;
  // The input-method text parameter is tried first, then the key's Unicode characters. A NULL
  // event or two failures give an empty vector.
  if (event == nullptr ||
      (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, kKeyTextMaxBytes, &size,
                         chars.data()) != noErr &&
       GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, kKeyTextMaxBytes, &size,
                         chars.data()) != noErr))
    size = 0;
  // The reported size can exceed the buffer when the text was longer, so it is capped before it
  // becomes a character count.
  chars.resize(std::min<size_t>(size, kKeyTextMaxBytes) / sizeof(UniChar));
  return chars;
}

CFStringRef NewString(const std::vector<UniChar> &chars) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault, chars.data(), static_cast<CFIndex>(chars.size()));
}

SInt16 SelectionStart(ControlRef control) {
  SInt16 start = 0, end = 0;
  if (GetEditTextSelection(control, &start, &end) != noErr) return 0;
  return start;
}

// Answer to ('OsHp', 1): 0 drops the key.
OSStatus FilterKey(EtxControlData *c, EventRef keyEvent) {
  const std::vector<UniChar> chars = KeyText(keyEvent);
  if (chars.empty()) return kPDEControlKeyPasses;
  const TextInfo *rules = &c->textRules;
  const UInt32 n = static_cast<UInt32>(chars.size());
  UInt32 next = 0;
  UInt32 code = UCFindComposedCharAtIndex(chars.data(), n, 0, &next);
  // When both results are 0, no composed character was found, and the first UTF-16 unit is judged
  // by itself.
  if (code == 0 && next == 0) code = chars[0];
  const SInt16 bytes = ClampSize(chars.size() * sizeof(UniChar));

  // Control characters skip the text rules and the length limit, otherwise a full field could not
  // be edited. Delete and backspace set the changed flag here because they alter the text without
  // inserting any.
  if (UnicodeIsControl(code)) {
    if (code == kDeleteCharCode || code == kBackspaceCharCode) c->changed = true;
    c->pendingInput = bytes;
    return kPDEControlKeyPasses;
  }

  const SInt16 type = rules->TextType;
  // Whether a character fits a page list depends on its neighbours, so the filter gets the whole
  // text and the caret position. If the text cannot be copied, only the length limit below
  // applies.
  if (type == kTextTypeChapter || type == kTextTypePageNum || type == kTextTypePageNum2) {
    CFStringRef text = nullptr;
    if (CopyEditTextCFString(c->control, &text) == noErr && text) {
      const bool ok = PageNumKeyFilterEx(code, rules, text, SelectionStart(c->control));
      CFRelease(text);
      if (!ok) return noErr;
    }
  } else if (type == kTextTypeSinDigit) {
    if (!UnicodeKeyFilterWithTextInfo(code, rules)) return noErr;
    // A minus counts as a sign only at the very start: with "12" in the field and the caret at 2,
    // it is dropped.
    if (code == '-' && SelectionStart(c->control) != 0) return noErr;
  } else if (n == 1) {
    if (!UnicodeKeyFilterWithTextInfo(code, rules)) return noErr;
  } else {
    // A key carrying several UTF-16 units, such as a surrogate pair, is checked as a string and is
    // accepted or dropped as a whole.
    CFStringRef text = NewString(chars);
    const bool ok = text && MyCheckCFString(text, rules, nullptr);
    if (text) CFRelease(text);
    if (!ok) return noErr;
  }

  // The limit counts display bytes here whatever the text type.
  CFStringRef text = NewString(chars);
  const SInt32 max = bound::EffectiveMaxLength(rules, text, c->control);
  if (text) CFRelease(text);
  // A maximum of 0 or less means no limit. With a maximum of 8 and 7 bytes in the field, a wide
  // character (2 bytes) would make 9 and is dropped.
  if (max > 0 && max < MyGetEditTextByteSize(c->control) + MyGetUnicodeTextByteSize(chars.data(), n))
    return noErr;

  // Set only once every check has passed, so a dropped key leaves nothing pending for
  // AfterInsertion.
  c->changed = true;
  c->pendingInput = bytes;
  return kPDEControlKeyPasses;
}

// Validates the last `inserted` characters before the caret (fewer when the
// caret is closer to the start); returns how many of them were removed.
CFIndex ValidateInserted(EtxControlData *c, CFIndex inserted) {
  SInt16 start = 0, caret = 0;
  if (GetEditTextSelection(c->control, &start, &caret) != noErr) return 0;
  const SInt16 from = static_cast<SInt16>(std::max<CFIndex>(0, caret - inserted));
  ControlEditTextSelectionRec selection = {from, caret};
  SetControlData(c->control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection);
  CFStringRef part = nullptr;
  CopyEditTextCurSelCFString(c->control, &part);
  if (part == nullptr) return 0;
  // Measured before validation, because MyValidateCFString gets the address of the string and may
  // exchange it. The length kept is read afterwards.
  const CFIndex selected = CFStringGetLength(part);

  const TextInfo *rules = &c->textRules;
  const SInt32 max = bound::EffectiveMaxLength(rules, part, c->control);
  // Without a limit no length is cut. With one, a field already over it
  // keeps none of the new text.
  SInt32 room = -1;
  if (max > 0) room = std::max<SInt32>(0, max - bound::FieldSize(c->control, rules));
  if (MyValidateCFString(&part, rules, room)) ReplaceEditTextCurSelCFString(c->control, part, false);
  const CFIndex kept = CFStringGetLength(part);
  CFRelease(part);
  selection.selStart = selection.selEnd = static_cast<SInt16>(from + kept);
  SetControlData(c->control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection);
  return selected - kept;
}

// ('OsHp', 2), ('OsHp', 3), ('OsHp', 4).
void AfterInsertion(EtxControlData *c, EventKind kind, EventRef event) {
  // Pastes and typed or committed input have separate sizes, so the validation event of one does
  // not use up the size of the other.
  const SInt16 pending = kind == kEventPDEControlPasted ? c->pendingPaste : c->pendingInput;
  if (pending > 0) {
    // Pending sizes are in bytes, while the selection counts UTF-16 units: 6 bytes are 3
    // characters.
    const CFIndex inserted = pending / static_cast<CFIndex>(sizeof(UniChar));
    const CFIndex removed = Live(c) ? ValidateInserted(c, inserted) : 0;
    // The owner hears of the insertion only if some of it stayed. The flag is still set during the
    // callback and cleared after it.
    if (removed < inserted) {
      c->changed = true;
      Notify(c, event);
      c->changed = false;
    }
    if (kind == kEventPDEControlPasted) {
      // The companion is still allocated here even if the callback deleted it, because the running
      // handler's Busy delays the release.
      c->pendingPaste = 0;
    } else {
      c->pendingInput = 0;
      c->inputScript = 0;
      // With the counter back at 0, the next inline update counts as the first again, which the
      // yen check in InlineInput relies on.
      c->inputEvents = 0;
    }
  } else if (kind == kEventPDEControlKeyInserted && c->changed) {
    Notify(c, event);
    c->changed = false;
  }
}

// A paste (Command-V or the 'past' command): 0 drops it, eventNotHandledErr
// lets it go on.
OSStatus CheckPaste(EtxControlData *c) {
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) != noErr || scrap == nullptr) return noErr;
  Size bytes = 0;
  // A clipboard without Unicode text is left to the control. No size is recorded, so no validation
  // follows.
  if (GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &bytes) != noErr || bytes <= 0) return eventNotHandledErr;
  std::vector<UniChar> chars(static_cast<size_t>(bytes) / sizeof(UniChar));
  if (chars.empty()) return eventNotHandledErr;
  Size got = bytes;
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeUnicode, &got, chars.data()) != noErr) return eventNotHandledErr;
  CFStringRef clip = NewString(chars);
  if (clip == nullptr) return eventNotHandledErr;

  const TextInfo *rules = &c->textRules;
  const SInt32 max = bound::EffectiveMaxLength(rules, clip, c->control);
  // A paste that is too long is refused whole, not shortened: with a maximum of 10, a field size
  // of 6 and a clip of 5 give 11. Its characters are not checked here; ValidateInserted does that
  // after the insertion.
  bool drop = max > 0 && bound::FieldSize(c->control, rules) + bound::TextSize(clip, rules) > max;
  // A clip with a leading minus may go in only at the start of the field; "-5" pasted behind "12"
  // would put the sign inside the number.
  if (!drop && rules->TextType == kTextTypeSinDigit && bound::BeginsWithMinus(clip))
    drop = SelectionStart(c->control) != 0 || MyGetEditTextUInt32CodeAtIndex(c->control) == '-';
  CFRelease(clip);
  if (drop) return noErr;
  c->pendingPaste = ClampSize(static_cast<size_t>(bytes));
  return eventNotHandledErr;
}

bool IsCommandV(EventRef event) {
  // Both values start at 0, so a missing parameter means this is not Command-V.
  UInt32 modifiers = 0;
  char ch = 0;
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
  GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
  return (modifiers & cmdKey) && (ch == 'v' || ch == 'V');
}

// A typed key ('text', 2), or input treated like one.
OSStatus TypedKey(EtxControlData *c, EventHandlerCallRef call, EventRef event) {
  // Kept in a local because the insertion can run code that disposes of the companion, which sets
  // its control to NULL.
  const ControlRef control = c->control;
  if (SendToControl(control, kEventPDEControlKeyFilter, event) == noErr) return noErr;
  // The control inserts the text inside this call, so the inserted event below finds it in place.
  // The event then counts as handled, whatever the next handler returned, and must not be passed
  // on again.
  CallNextEventHandler(call, event);
  if (IsValidControlHandle(control) && !c->deletePending) SendToControl(control, kEventPDEControlKeyInserted, event);
  return noErr;
}

// ('text', 1): an update of the input method's active area.
OSStatus InlineInput(EtxControlData *c, EventHandlerCallRef call, EventRef event) {
  SInt32 fixed = 0;
  GetEventParameter(event, kEventParamTextInputSendFixLen, typeSInt32, nullptr, sizeof fixed, nullptr, &fixed);
  // Read before the counter goes up, so it is true only for the first update since the last
  // validation.
  const bool first = c->inputEvents == 0;
  ++c->inputEvents;
  // A fixed length of 0 means the text is still being composed. Nothing is validated until the
  // input method commits.
  if (fixed == 0) return eventNotHandledErr;
  InputScriptLanguage sl = {0, 0};
  GetEventParameter(event, kEventParamTextInputSendSLRec, kTypeScriptLanguage, nullptr, sizeof sl, nullptr, &sl);
  const std::vector<UniChar> chars = KeyText(event);
  // The Japanese input method commits the yen key as inline input; it must
  // meet the same filter as any typed key.
  if (first && sl.script == kScriptJapanese && sl.language == kLanguageJapanese && !chars.empty() &&
      chars[0] == kYenSign) {
    TypedKey(c, call, event);
    // TypedKey has already filtered and validated this text, so no size may remain for a later
    // event to validate again.
    c->pendingInput = 0;
    c->pendingPaste = 0;
    return noErr;
  }
  // The fixed length is in bytes. A negative one becomes a huge unsigned number and is capped at
  // 32767, so ValidateInserted then checks as far back as 16383 characters before the caret.
  c->pendingInput = ClampSize(static_cast<size_t>(fixed));
  c->inputScript = sl.script;
  return eventNotHandledErr;
}

void EnabledStateChanged(EtxControlData *c) {
  const bool enabled = IsControlEnabled(c->control);
  RGBColor color = {0, 0, 0};
  // The theme query only serves as a test: if it succeeds, the control's style is left alone.
  // Black or grey is set explicitly only when the theme gives no colour.
  if (GetThemeTextColor(enabled ? kThemeTextColorDialogActive : kThemeTextColorDialogInactive, 32, true, &color) ==
      noErr)
    return;
  ControlFontStyleRec style = {};
  // The flag limits the change to the text colour; the zeroed font, size and style fields are
  // ignored.
  style.flags = kControlUseForeColorMask;
  style.foreColor = enabled ? RGBColor{0, 0, 0} : RGBColor{128, 128, 128};
  SetControlData(c->control, kControlEntireControl, kControlFontStyleTag, sizeof style, &style);
}

// This procedure and ValidatePaste know only the control and reach the companion through an event.
// Once the handler is removed the event no longer gets there, so neither can use a freed
// companion.
OSStatus PostUpdate(void *, UniCharCount, UniCharArrayOffset, UniCharArrayOffset, void *refcon) {
  ControlRef control = static_cast<ControlRef>(refcon);
  if (control && IsValidControlHandle(control)) SendToControl(control, kEventPDEControlInputCommitted, nullptr);
  return noErr;
}

void ValidatePaste(ControlRef control) {
  if (control && IsValidControlHandle(control)) SendToControl(control, kEventPDEControlPasted, nullptr);
}

// The raw key events are needed only to recognize Command-V; typed text arrives as the Unicode
// text-input event. The custom kinds are listed because SendToControl comes back through this same
// handler.
const EventTypeSpec kEditEvents[] = {
    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassKeyboard, kEventRawKeyRepeat},
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassControl, kEventControlSetFocusPart},
    {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
    {kEventClassControl, kEventControlEnabledStateChanged},
    {kEventClassPDEControl, kEventPDEControlKeyFilter},
    {kEventClassPDEControl, kEventPDEControlKeyInserted},
    {kEventClassPDEControl, kEventPDEControlPasted},
    {kEventClassPDEControl, kEventPDEControlInputCommitted},
};

// A range test, so it relies on the numeric order of the text types: a type numbered between these
// two also gets the Roman keyboard restriction.
bool NeedsRomanScript(SInt16 type) { return type >= kTextTypeDigit && type <= kTextTypePageNum2; }

}  // namespace

extern "C" {

OSStatus EtxControlMainEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  EtxControlData *c = static_cast<EtxControlData *>(userData);
  // A disposed companion has a NULL control, and one waiting for release has deletePending set;
  // both leave the event to other handlers.
  if (c == nullptr || c->deletePending || !Live(c)) return eventNotHandledErr;
  // Must follow the NULL test and precede everything that can call out, since any callback below
  // may ask for the companion's deletion.
  Busy busy(c);
  const EventClass cls = GetEventClass(event);
  const EventKind kind = GetEventKind(event);

  if (cls == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) return TypedKey(c, call, event);
  if (cls == kEventClassTextInput && kind == kEventTextInputUpdateActiveInputArea) return InlineInput(c, call, event);

  if (cls == kEventClassPDEControl) {
    if (kind == kEventPDEControlKeyFilter) {
      EventRef keyEvent = nullptr;
      GetEventParameter(event, kEventParamEventRef, typeEventRef, nullptr, sizeof keyEvent, nullptr, &keyEvent);
      return FilterKey(c, keyEvent);
    }
    AfterInsertion(c, kind, event);
    // Custom events end here whether or not anything was validated. Only the key filter's answer
    // means something to the sender.
    return noErr;
  }

  if (cls == kEventClassKeyboard && IsCommandV(event)) return CheckPaste(c);
  if (cls == kEventClassCommand) {
    HICommand command = {};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) == noErr &&
        command.commandID == kHICommandPaste)
      return CheckPaste(c);
    return eventNotHandledErr;
  }
  if (cls == kEventClassControl && kind == kEventControlSetFocusPart) {
    ControlPartCode part = 0;
    if (GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr,
                          &part) == noErr)
      c->changed = false;
    return eventNotHandledErr;
  }
  if (cls == kEventClassControl && kind == kEventControlEnabledStateChanged) EnabledStateChanged(c);
  return eventNotHandledErr;
}

Boolean EtxControlCreateData(EtxControlData **out, const TextInfo *rules) {
  if (out == nullptr) return false;
  // Zero-filled memory matters: disposal tests the handler and procedure pointers for NULL, and
  // the busy count must start at 0. On failure the caller's pointer is set to NULL.
  EtxControlData *c = static_cast<EtxControlData *>(std::calloc(1, sizeof(EtxControlData)));
  *out = c;
  if (c == nullptr) return false;
  InitTextInfo(&c->textRules);
  // The companion holds its own copy, so its rules do not depend on how long the caller's last.
  // Without rules it keeps the initial ones.
  if (rules) CopyTextInfo(rules, &c->textRules);
  return true;
}

OSStatus EtxControlPrepareControl(EtxControlData *c, ControlRef control, OSType, ControlChangedCallback callback,
                                  void *userData) {
  if (c == nullptr || control == nullptr) return paramErr;
  // These fields are set before the handler is installed, so the first event already finds a
  // complete companion.
  c->control = control;
  c->callback = callback;
  c->userData = userData;
  SetEditTextSingleLine(control, true);
  if (NeedsRomanScript(c->textRules.TextType))
    SetEditTextKeyScriptBehavior(control, kControlKeyScriptBehaviorRequiresRoman);
  c->handlerUPP = NewEventHandlerUPP(EtxControlMainEvent);
  // The handler keeps the bare companion pointer, so EtxControlDisposeControl must run before the
  // memory is released. Only this installation's status is returned, and both procedures are set
  // even if it failed.
  OSStatus status = InstallControlEventHandler(control, c->handlerUPP,
                                               sizeof kEditEvents / sizeof kEditEvents[0], kEditEvents, c,
                                               &c->handlerRef);
  c->postUpdateUPP = NewEditUnicodePostUpdateUPP(PostUpdate);
  SetEditTextUnicodePostUpdateProc(control, c->postUpdateUPP);
  c->validationUPP = NewControlEditTextValidationUPP(ValidatePaste);
  SetEditTextValidationProc(control, c->validationUPP);
  return status;
}

OSStatus EtxControlDisposeControl(EtxControlData *c) {
  if (c == nullptr) return paramErr;
  // The control must let go of the handler and both procedures before their UPPs are disposed of,
  // or it could call a released one. A control that no longer exists is not touched.
  if (Live(c)) {
    if (c->handlerRef) RemoveEventHandler(c->handlerRef);
    EditUnicodePostUpdateUPP noPostUpdate = nullptr;
    ControlEditTextValidationUPP noValidation = nullptr;
    if (c->postUpdateUPP) SetEditTextUnicodePostUpdateProc(c->control, noPostUpdate);
    if (c->validationUPP) SetEditTextValidationProc(c->control, noValidation);
  }
  c->handlerRef = nullptr;
  if (c->handlerUPP) DisposeEventHandlerUPP(c->handlerUPP);
  if (c->postUpdateUPP) DisposeEditUnicodePostUpdateUPP(c->postUpdateUPP);
  if (c->validationUPP) DisposeControlEditTextValidationUPP(c->validationUPP);
  // Clearing the pointers makes a second call harmless. The NULL callback and control also stop a
  // handler that is still running from notifying or validating.
  c->handlerUPP = nullptr;
  c->postUpdateUPP = nullptr;
  c->validationUPP = nullptr;
  c->callback = nullptr;
  c->control = nullptr;
  return noErr;
}

void EtxControlDeleteData(EtxControlData *c) {
  if (c == nullptr) return;
  // Called from inside a callback, this only marks the companion; the last Busy to end frees it.
  // Freeing here would leave the running handlers with a dangling pointer.
  if (c->busy > 0) {
    c->deletePending = true;
    return;
  }
  ClearTextInfo(&c->textRules);
  std::free(c);
}

}  // extern "C"
