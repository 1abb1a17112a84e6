// Headless HIToolbox stand-in: windows, controls, menus, control data and
// properties, embedding, Carbon events with handlers and the standard
// handlers, app-modal loops, events posted from other threads, standard
// alerts, help tags, icons, and nib files.
//
// Windows and controls are objects with the platform's
// state (ids, kinds, values, titles and texts, enabled/active/visible, bounds,
// menus, data tags, properties); tests drive them through scripted_user.h as a
// person would, through the same events the toolbox sends.
//
// Threads: everything runs on the thread that runs the event loops (the main
// thread), except CreateEvent, SetEventParameter, RetainEvent, ReleaseEvent,
// GetMainEventQueue, GetWindowEventTarget, GetControlEventTarget and
// PostEventToQueue, which any thread may call. Posted events are delivered in
// order (higher priority first) by RunAppModalLoopForWindow,
// RunCurrentEventLoop and RunStandardAlert on the main thread, each to its post
// target (parameter 'ptrg'), else to the application target. An event whose
// target was disposed of before delivery is dropped.
//
// Coordinates: control bounds (GetControlBounds, SetControlBounds, nib
// "Bounds") are in the owner window's content coordinates, top-left origin, as
// in windows without compositing; moving a control moves its embedded
// controls with it. HIViewGetFrame gives the frame relative to the parent.
// Window bounds are global screen coordinates. The screen is 1440 x 900 with
// a 22-pixel menu bar.
//
// Event flow: SendEventToEventTarget runs the handlers of the target, newest
// first, then the target's standard handler, then goes on to the parent
// target (control -> embedding controls -> window -> application) while every
// handler answers eventNotHandledErr. CallNextEventHandler runs the rest of
// that chain (until a handler takes the event); what the calling handler then
// returns is the event's result, and nothing of the chain runs again.
// Standard handlers:
//   control   ('cntl', kEventControlHit): sends the control's command
//             ('cmds', kEventCommandProcess) to the control, as a click does;
//             ('text', kEventTextInputUnicodeForKeyEvent) on an edit text:
//             inserts the text at the selection (8 and 127 delete, 28-31 move
//             the caret), calling the validation procedure after a paste.
//   window    ('keyb', kEventRawKeyDown/Repeat): Return or Enter presses the
//             default button, Escape or Command-period the cancel button
//             (when enabled and visible); other keys become a
//             ('text', kEventTextInputUnicodeForKeyEvent) event for the
//             keyboard focus. ('wind', kEventWindowClose): disposes of the
//             window. ('cmds', kEventCommandProcess) 'past' on an edit-text
//             focus: pastes the scrap's text.
//   application: nothing (eventNotHandledErr).
// A handler may dispose of its own window (or any other); no handler of a
// disposed window or control is called afterwards.
//
// Modal loops and the time-out: RunAppModalLoopForWindow and RunStandardAlert
// first let the scripted user (scripted_user.h) answer; while nothing ends
// them they deliver posted events. When no event arrives and nothing ends the
// loop for the modal time-out (5 seconds; TESSARO_MODAL_TIMEOUT in seconds, or
// TessaroSetModalTimeout), the failure handler is called and the loop ends
// with eventLoopTimedOutErr (an alert with item 0). The default failure
// handler prints the message and aborts the process.
//
// Nib files: "<name>.nib.plist", an XML property list, found with
// CFBundleCopyResourceURL in the bundle's Resources (or its language folder).
// Form (every key not listed is an error; CreateNibReference checks the
// whole file):
//   root:    "Windows" dict name -> window; "Menus" dict name -> menu (both
//            optional).
//   window:  "Bounds" [top, left, bottom, right] content rectangle in global
//            coordinates (required); "Title" string; "Class" one of "document",
//            "movable-modal", "modal", "alert", "movable-alert", "floating",
//            "utility", "sheet", "plain" (default "document");
//            "Controls" array of controls (the root control's children).
//            Windows are created invisible.
//   control: "Kind" four-character string (required); "Signature" four
//            characters and "ID" integer (both optional; default 0);
//            "Bounds" [top, left, bottom, right] in window coordinates
//            (required); "Title" string; "Text" string (static and edit texts);
//            "Value", "Minimum", "Maximum" integers; "Command" four-character
//            string; "Enabled", "Visible" Booleans (default true);
//            "Password" Boolean (edit text as a secure field);
//            "DefaultButton", "CancelButton" Booleans (the window's default
//            or cancel button); "Menu" the name of a menu of "Menus" (pop-up
//            buttons); "HelpText" string; "Controls" nested controls;
//            "Columns" (data browsers only) array of columns, each a dict
//            with "Property" four characters (required), "Type" four
//            characters (default "text"), "Title" string, "Width" integer,
//            "Disclosure" Boolean (the column with the disclosure triangles).
//            "Tabs" (tab controls only) array of the tab names; the first
//            tab is shown unless "Value" says otherwise.
//            A pop-up with a menu gets minimum 1 and maximum the item count
//            unless "Minimum"/"Maximum" say otherwise.
//   menu:    "Title" string; "Items" array; an item is a string (its text) or
//            a dict with "Title" string, "Command" four characters,
//            "Enabled", "Hidden", "Separator" Booleans.
#pragma once

#include <cstddef>

#include "cf.h"
#include "coreservices.h"
#include "graphics.h"

// Four-character code from its characters, for the constants below.
#define TESSARO_FOURCC(a, b, c, d) \
  ((UInt32(UInt8(a)) << 24) | (UInt32(UInt8(b)) << 16) | (UInt32(UInt8(c)) << 8) | UInt32(UInt8(d)))

// ---------------------------------------------------------------------------
// Basic types and status codes

typedef UInt32 ItemCount;
typedef UInt32 ByteCount;
typedef long Size;
typedef UInt32 OptionBits;
typedef OSType ResType;
typedef UInt32 PropertyCreator;
typedef UInt32 PropertyTag;
typedef void *Ptr;
typedef UInt16 EventModifiers;
typedef SInt16 ControlPartCode;
typedef SInt16 ControlFocusPart;
typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt16 WindowRegionCode;
typedef UInt32 WindowPositionMethod;
typedef UInt16 MenuItemIndex;
typedef SInt16 MenuID;
typedef UInt32 MenuCommand;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;
typedef SInt16 DialogItemIndex;
typedef SInt16 AlertType;
typedef UInt32 ThemeFontID;
typedef UInt32 ThemeDrawState;
typedef SInt16 TruncCode;

struct Point {
  SInt16 v;
  SInt16 h;
};
struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
};
struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};
typedef CGRect HIRect;
typedef CGPoint HIPoint;
typedef CGSize HISize;

inline constexpr OSStatus userCanceledErr = -128;
inline constexpr OSStatus errAECoercionFail = -1700;
inline constexpr OSStatus resNotFound = -192;
inline constexpr OSStatus invalidIconRefErr = -2580;
inline constexpr OSStatus noSuchIconErr = -2582;
inline constexpr OSStatus errInvalidWindowRef = -5600;
inline constexpr OSStatus errWindowPropertyNotFound = -5604;
inline constexpr OSStatus errWindowNotFound = -5610;
inline constexpr OSStatus controlPropertyInvalid = -5603;
inline constexpr OSStatus controlPropertyNotFoundErr = -5604;
inline constexpr OSStatus menuPropertyNotFoundErr = -5622;
inline constexpr OSStatus menuItemNotFoundErr = -5623;
inline constexpr OSStatus errUnknownControl = -30584;
inline constexpr OSStatus errCouldntSetFocus = -30585;
inline constexpr OSStatus errNoRootControl = -30586;
inline constexpr OSStatus errRootAlreadyExists = -30587;
inline constexpr OSStatus errInvalidPartCode = -30588;
inline constexpr OSStatus errControlIsNotEmbedder = -30590;
inline constexpr OSStatus errDataNotSupported = -30591;
inline constexpr OSStatus errControlDoesntSupportFocus = -30592;
inline constexpr OSStatus errCantEmbedIntoSelf = -30594;
inline constexpr OSStatus errCantEmbedRoot = -30595;
inline constexpr OSStatus errItemNotControl = -30596;
inline constexpr OSStatus errInvalidControl = -30599;
inline constexpr OSStatus eventAlreadyPostedErr = -9860;
inline constexpr OSStatus eventTargetBusyErr = -9861;
inline constexpr OSStatus eventClassInvalidErr = -9862;
inline constexpr OSStatus eventClassIncorrectErr = -9864;
inline constexpr OSStatus eventHandlerAlreadyInstalledErr = -9866;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventKindIncorrectErr = -9869;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventLoopTimedOutErr = -9875;
inline constexpr OSStatus eventLoopQuitErr = -9876;
inline constexpr OSStatus eventNotInQueueErr = -9877;
inline constexpr OSStatus kIBCarbonRuntimeCantFindNibFile = -10960;
inline constexpr OSStatus kIBCarbonRuntimeObjectNotOfRequestedType = -10961;
inline constexpr OSStatus kIBCarbonRuntimeCantFindObject = -10962;

// ---------------------------------------------------------------------------
// Object references

typedef struct OpaqueWindowPtr *WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueControlRef *ControlRef;
typedef ControlRef HIViewRef;
typedef struct OpaqueMenuRef *MenuRef;
typedef MenuRef MenuHandle;
typedef struct OpaqueDialogPtr *DialogRef;
typedef DialogRef DialogPtr;
typedef struct OpaqueEventRef *EventRef;
typedef struct OpaqueEventHandlerRef *EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef *EventHandlerCallRef;
typedef struct OpaqueEventTargetRef *EventTargetRef;
typedef struct OpaqueEventQueueRef *EventQueueRef;
typedef struct OpaqueEventLoopRef *EventLoopRef;
typedef struct OpaqueIBNibRef *IBNibRef;
typedef struct OpaqueIconRef *IconRef;
typedef struct OpaqueHIObjectRef *HIObjectRef;
typedef struct OpaqueScrapRef *ScrapRef;
typedef struct OpaqueGrafPtr *CGrafPtr;
typedef CGrafPtr GrafPtr;
typedef struct OpaqueGDHandle *GDHandle;

// ---------------------------------------------------------------------------
// Carbon events

typedef UInt32 EventClass;
typedef UInt32 EventKind;
typedef OSType EventParamName;
typedef OSType EventParamType;
typedef double EventTime;
typedef EventTime EventTimeout;
typedef EventTime EventTimerInterval;
typedef SInt16 EventPriority;
typedef UInt32 EventAttributes;

#define kEventDurationSecond 1.0
#define kEventDurationMillisecond 0.001
#define kEventDurationNoWait 0.0
#define kEventDurationForever (-1.0)

enum : EventPriority {
  kEventPriorityLow = 0,
  kEventPriorityStandard = 1,
  kEventPriorityHigh = 2
};
enum : EventAttributes {
  kEventAttributeNone = 0,
  kEventAttributeUserEvent = 1 << 0,
  kEventAttributeMonitored = 1 << 3
};

struct EventTypeSpec {
  EventClass eventClass;
  EventKind eventKind;
};

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent,
                                        void *inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine);
void DisposeEventHandlerUPP(EventHandlerUPP userUPP);
OSStatus InvokeEventHandlerUPP(EventHandlerCallRef inHandlerCallRef, EventRef inEvent,
                               void *inUserData, EventHandlerUPP userUPP);

// Event classes.
enum : EventClass {
  kEventClassMouse = TESSARO_FOURCC('m', 'o', 'u', 's'),
  kEventClassKeyboard = TESSARO_FOURCC('k', 'e', 'y', 'b'),
  kEventClassTextInput = TESSARO_FOURCC('t', 'e', 'x', 't'),
  kEventClassApplication = TESSARO_FOURCC('a', 'p', 'p', 'l'),
  kEventClassAppleEvent = TESSARO_FOURCC('e', 'p', 'p', 'c'),
  kEventClassMenu = TESSARO_FOURCC('m', 'e', 'n', 'u'),
  kEventClassWindow = TESSARO_FOURCC('w', 'i', 'n', 'd'),
  kEventClassControl = TESSARO_FOURCC('c', 'n', 't', 'l'),
  kEventClassCommand = TESSARO_FOURCC('c', 'm', 'd', 's'),
  kEventClassTablet = TESSARO_FOURCC('t', 'b', 'l', 't'),
  kEventClassVolume = TESSARO_FOURCC('v', 'o', 'l', ' '),
  kEventClassAppearance = TESSARO_FOURCC('a', 'p', 'p', 'm'),
  kEventClassService = TESSARO_FOURCC('s', 'e', 'r', 'v'),
  kEventClassToolbar = TESSARO_FOURCC('t', 'b', 'a', 'r'),
  kEventClassAccessibility = TESSARO_FOURCC('a', 'c', 'c', 'e'),
  kEventClassHIObject = TESSARO_FOURCC('h', 'i', 'o', 'b')
};

// Keyboard kinds.
enum : EventKind {
  kEventRawKeyDown = 1,
  kEventRawKeyRepeat = 2,
  kEventRawKeyUp = 3,
  kEventRawKeyModifiersChanged = 4
};
// Text input kinds.
enum : EventKind {
  kEventTextInputUpdateActiveInputArea = 1,
  kEventTextInputUnicodeForKeyEvent = 2,
  kEventTextInputOffsetToPos = 3,
  kEventTextInputPosToOffset = 4,
  kEventTextInputShowHideBottomWindow = 5,
  kEventTextInputGetSelectedText = 6,
  kEventTextInputUnicodeText = 7
};
// Window kinds.
enum : EventKind {
  kEventWindowUpdate = 1,
  kEventWindowDrawContent = 2,
  kEventWindowActivated = 5,
  kEventWindowDeactivated = 6,
  kEventWindowGetClickActivation = 7,
  kEventWindowShowing = 22,
  kEventWindowHiding = 23,
  kEventWindowShown = 24,
  kEventWindowHidden = 25,
  kEventWindowBoundsChanging = 26,
  kEventWindowBoundsChanged = 27,
  kEventWindowResizeStarted = 28,
  kEventWindowResizeCompleted = 29,
  kEventWindowDragStarted = 30,
  kEventWindowDragCompleted = 31,
  kEventWindowClickDragRgn = 32,
  kEventWindowClickContentRgn = 38,
  kEventWindowCollapse = 66,
  kEventWindowCollapsed = 67,
  kEventWindowCollapseAll = 68,
  kEventWindowExpand = 69,
  kEventWindowExpanded = 70,
  kEventWindowExpandAll = 71,
  kEventWindowClose = 72,
  kEventWindowClosed = 73,
  kEventWindowCloseAll = 74,
  kEventWindowZoom = 75,
  kEventWindowZoomed = 76,
  kEventWindowHandleContentClick = 85,
  kEventWindowFocusAcquired = 200,
  kEventWindowFocusRelinquish = 201
};
// Control kinds.
enum : EventKind {
  kEventControlInitialize = 1000,
  kEventControlDispose = 1001,
  kEventControlGetOptimalBounds = 1003,
  kEventControlHit = 1,
  kEventControlSimulateHit = 2,
  kEventControlHitTest = 3,
  kEventControlDraw = 4,
  kEventControlApplyBackground = 5,
  kEventControlApplyTextColor = 6,
  kEventControlSetFocusPart = 7,
  kEventControlGetFocusPart = 8,
  kEventControlActivate = 9,
  kEventControlDeactivate = 10,
  kEventControlSetCursor = 11,
  kEventControlContextualMenuClick = 12,
  kEventControlClick = 13,
  kEventControlTrack = 51,
  kEventControlBoundsChanged = 154,
  kEventControlValueFieldChanged = 151,
  kEventControlTitleChanged = 158,
  kEventControlHiliteChanged = 160,
  kEventControlEnabledStateChanged = 161,
  kEventControlVisibilityChanged = 157
};
// Command kinds.
enum : EventKind {
  kEventCommandProcess = 1,
  kEventCommandUpdateStatus = 2
};
// Application kinds.
enum : EventKind {
  kEventAppActivated = 1,
  kEventAppDeactivated = 2,
  kEventAppQuit = 3
};
// Mouse kinds.
enum : EventKind {
  kEventMouseDown = 1,
  kEventMouseUp = 2,
  kEventMouseMoved = 5,
  kEventMouseDragged = 6
};

// Parameter names and types.
enum : EventParamName {
  kEventParamDirectObject = TESSARO_FOURCC('-', '-', '-', '-'),
  kEventParamPostTarget = TESSARO_FOURCC('p', 't', 'r', 'g'),
  kEventParamWindowRef = TESSARO_FOURCC('w', 'i', 'n', 'd'),
  kEventParamControlRef = TESSARO_FOURCC('c', 't', 'r', 'l'),
  kEventParamMenuRef = TESSARO_FOURCC('m', 'e', 'n', 'u'),
  kEventParamControlPart = TESSARO_FOURCC('c', 'p', 'r', 't'),
  kEventParamControlModifiers = TESSARO_FOURCC('k', 'm', 'o', 'd'),
  kEventParamKeyCode = TESSARO_FOURCC('k', 'c', 'o', 'd'),
  kEventParamKeyMacCharCodes = TESSARO_FOURCC('k', 'c', 'h', 'r'),
  kEventParamKeyModifiers = TESSARO_FOURCC('k', 'm', 'o', 'd'),
  kEventParamKeyUnicodes = TESSARO_FOURCC('k', 'u', 'n', 'i'),
  kEventParamKeyboardType = TESSARO_FOURCC('k', 'b', 'd', 't'),
  kEventParamMouseLocation = TESSARO_FOURCC('m', 'l', 'o', 'c'),
  kEventParamMouseButton = TESSARO_FOURCC('m', 'b', 't', 'n'),
  kEventParamClickCount = TESSARO_FOURCC('c', 'c', 'n', 't'),
  kEventParamTextInputSendText = TESSARO_FOURCC('t', 's', 't', 'x'),
  kEventParamTextInputSendKeyboardEvent = TESSARO_FOURCC('t', 's', 'k', 'e'),
  kEventParamTextInputSendFixLen = TESSARO_FOURCC('t', 's', 'f', 'x'),
  kEventParamTextInputSendComponentInstance = TESSARO_FOURCC('t', 's', 'c', 'i'),
  kEventParamTextInputSendRefCon = TESSARO_FOURCC('t', 's', 'r', 'c'),
  kEventParamTextInputSendSLRec = TESSARO_FOURCC('t', 's', 's', 'l'),
  kEventParamTextInputSendHiliteRng = TESSARO_FOURCC('t', 's', 'h', 'i'),
  kEventParamTextInputSendUpdateRng = TESSARO_FOURCC('t', 's', 'u', 'p'),
  kEventParamCurrentBounds = TESSARO_FOURCC('c', 'r', 'c', 't'),
  kEventParamOriginalBounds = TESSARO_FOURCC('o', 'r', 'c', 't'),
  kEventParamPreviousBounds = TESSARO_FOURCC('p', 'r', 'c', 't'),
  kEventParamAttributes = TESSARO_FOURCC('a', 't', 't', 'r'),
  kEventParamEventRef = TESSARO_FOURCC('e', 'v', 'n', 't'),
  kEventParamCGContextRef = TESSARO_FOURCC('c', 'n', 't', 'x')
};
enum : EventParamType {
  typeWildCard = TESSARO_FOURCC('*', '*', '*', '*'),
  typeNull = TESSARO_FOURCC('n', 'u', 'l', 'l'),
  typeBoolean = TESSARO_FOURCC('b', 'o', 'o', 'l'),
  typeChar = TESSARO_FOURCC('T', 'E', 'X', 'T'),
  typeSInt16 = TESSARO_FOURCC('s', 'h', 'o', 'r'),
  typeSInt32 = TESSARO_FOURCC('l', 'o', 'n', 'g'),
  typeUInt32 = TESSARO_FOURCC('m', 'a', 'g', 'n'),
  typeSInt64 = TESSARO_FOURCC('c', 'o', 'm', 'p'),
  typeFloat = TESSARO_FOURCC('d', 'o', 'u', 'b'),
  typeIEEE64BitFloatingPoint = TESSARO_FOURCC('d', 'o', 'u', 'b'),
  typeType = TESSARO_FOURCC('t', 'y', 'p', 'e'),
  typeOSStatus = TESSARO_FOURCC('o', 's', 's', 't'),
  typeUnicodeText = TESSARO_FOURCC('u', 't', 'x', 't'),
  typeCFStringRef = TESSARO_FOURCC('c', 'f', 's', 't'),
  typeCFTypeRef = TESSARO_FOURCC('c', 'f', 't', 'y'),
  typeVoidPtr = TESSARO_FOURCC('v', 'o', 'i', 'd'),
  typeEventRef = TESSARO_FOURCC('e', 'v', 'r', 'f'),
  typeEventTargetRef = TESSARO_FOURCC('e', 't', 'r', 'g'),
  typeWindowRef = TESSARO_FOURCC('w', 'i', 'n', 'd'),
  typeControlRef = TESSARO_FOURCC('c', 't', 'r', 'l'),
  typeMenuRef = TESSARO_FOURCC('m', 'e', 'n', 'u'),
  typeControlPartCode = TESSARO_FOURCC('c', 'p', 'r', 't'),
  typeHICommand = TESSARO_FOURCC('h', 'c', 'm', 'd'),
  typeQDPoint = TESSARO_FOURCC('Q', 'D', 'p', 't'),
  typeQDRectangle = TESSARO_FOURCC('q', 'd', 'r', 't'),
  typeHIPoint = TESSARO_FOURCC('h', 'i', 'p', 't'),
  typeHIRect = TESSARO_FOURCC('h', 'i', 'r', 'c'),
  typeMouseButton = TESSARO_FOURCC('m', 'b', 't', 'n'),
  typeTextRange = TESSARO_FOURCC('t', 'x', 'r', 'n'),
  typeTextRangeArray = TESSARO_FOURCC('t', 'r', 'a', 'y'),
  typeRefCon = TESSARO_FOURCC('r', 'f', 'c', 'n'),
  typeCGContextRef = TESSARO_FOURCC('c', 'n', 't', 'x')
};

// Modifier keys (kEventParamKeyModifiers, EventRecord.modifiers).
enum : UInt32 {
  activeFlag = 1 << 0,
  btnState = 1 << 7,
  cmdKey = 1 << 8,
  shiftKey = 1 << 9,
  alphaLock = 1 << 10,
  optionKey = 1 << 11,
  controlKey = 1 << 12
};

// Characters of the keys the panels look at.
enum : UInt8 {
  kEnterCharCode = 3,
  kBackspaceCharCode = 8,
  kTabCharCode = 9,
  kReturnCharCode = 13,
  kEscapeCharCode = 27,
  kLeftArrowCharCode = 28,
  kRightArrowCharCode = 29,
  kUpArrowCharCode = 30,
  kDownArrowCharCode = 31,
  kSpaceCharCode = 32,
  kDeleteCharCode = 127
};

OSStatus CreateEvent(CFAllocatorRef inAllocator, EventClass inClassID, EventKind kind,
                     EventTime when, EventAttributes flags, EventRef *outEvent);
EventRef CopyEvent(EventRef inOther);
EventRef RetainEvent(EventRef inEvent);
UInt32 GetEventRetainCount(EventRef inEvent);
void ReleaseEvent(EventRef inEvent);
EventClass GetEventClass(EventRef inEvent);
EventKind GetEventKind(EventRef inEvent);
EventTime GetEventTime(EventRef inEvent);
OSStatus SetEventTime(EventRef inEvent, EventTime inTime);
// Parameters are copied bytes. A CFTypeRef parameter (typeCFStringRef,
// typeCFTypeRef) is retained while the event holds it; GetEventParameter
// returns it borrowed.
OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType,
                           ByteCount inSize, const void *inDataPtr);
// desiredType typeWildCard takes the stored type. eventParameterNotFoundErr
// when missing; errAECoercionFail when the stored type differs from
// desiredType (typeSInt32/typeUInt32 and typeChar/typeUnicodeText pass as
// stored bytes). The bytes copied are min(stored size, inBufferSize);
// *outActualSize is the stored size.
OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                           EventParamType *outActualType, ByteCount inBufferSize,
                           ByteCount *outActualSize, void *outData);
OSStatus RemoveEventParameter(EventRef inEvent, EventParamName inName);
EventTime GetCurrentEventTime(void);
UInt32 TickCount(void);  // sixtieths of a second since start-up
void Delay(UInt32 numTicks, UInt32 *finalTicks);

EventTargetRef GetWindowEventTarget(WindowRef inWindow);
EventTargetRef GetControlEventTarget(ControlRef inControl);
EventTargetRef GetMenuEventTarget(MenuRef inMenu);
EventTargetRef GetApplicationEventTarget(void);
EventTargetRef GetUserFocusEventTarget(void);
EventTargetRef HIObjectGetEventTarget(HIObjectRef inObject);

OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler,
                             ItemCount inNumTypes, const EventTypeSpec *inList, void *inUserData,
                             EventHandlerRef *outRef);
#define InstallWindowEventHandler(w, h, n, l, u, r) \
  InstallEventHandler(GetWindowEventTarget(w), (h), (n), (l), (u), (r))
#define InstallControlEventHandler(c, h, n, l, u, r) \
  InstallEventHandler(GetControlEventTarget(c), (h), (n), (l), (u), (r))
#define InstallApplicationEventHandler(h, n, l, u, r) \
  InstallEventHandler(GetApplicationEventTarget(), (h), (n), (l), (u), (r))
#define InstallMenuEventHandler(m, h, n, l, u, r) \
  InstallEventHandler(GetMenuEventTarget(m), (h), (n), (l), (u), (r))
OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef);
OSStatus AddEventTypesToHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes,
                                const EventTypeSpec *inList);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes,
                                     const EventTypeSpec *inList);
OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent);
OSStatus SendEventToEventTarget(EventRef inEvent, EventTargetRef inTarget);
enum : OptionBits {
  kEventTargetDontPropagate = 1 << 0,
  kEventTargetSendToAllHandlers = 1 << 1
};
OSStatus SendEventToEventTargetWithOptions(EventRef inEvent, EventTargetRef inTarget,
                                           OptionBits inOptions);

EventQueueRef GetMainEventQueue(void);
EventQueueRef GetCurrentEventQueue(void);
EventLoopRef GetMainEventLoop(void);
EventLoopRef GetCurrentEventLoop(void);
// Thread-safe. The queue retains the event until it is delivered.
OSStatus PostEventToQueue(EventQueueRef inQueue, EventRef inEvent, EventPriority inPriority);
OSStatus FlushEventQueue(EventQueueRef inQueue);
ItemCount GetNumEventsInQueue(EventQueueRef inQueue);
// Delivers posted events for up to inTimeout seconds (0: only those already
// queued); returns eventLoopTimedOutErr when the time ran out, eventLoopQuitErr
// after QuitEventLoop.
OSStatus RunCurrentEventLoop(EventTimeout inTimeout);
OSStatus QuitEventLoop(EventLoopRef inEventLoop);

// HICommand.
enum : UInt32 {
  kHICommandFromMenu = 1 << 0,
  kHICommandFromControl = 1 << 1,
  kHICommandFromWindow = 1 << 2
};
enum : UInt32 {
  kHICommandOK = TESSARO_FOURCC('o', 'k', ' ', ' '),
  kHICommandCancel = TESSARO_FOURCC('n', 'o', 't', '!'),
  kHICommandQuit = TESSARO_FOURCC('q', 'u', 'i', 't'),
  kHICommandUndo = TESSARO_FOURCC('u', 'n', 'd', 'o'),
  kHICommandRedo = TESSARO_FOURCC('r', 'e', 'd', 'o'),
  kHICommandCut = TESSARO_FOURCC('c', 'u', 't', ' '),
  kHICommandCopy = TESSARO_FOURCC('c', 'o', 'p', 'y'),
  kHICommandPaste = TESSARO_FOURCC('p', 'a', 's', 't'),
  kHICommandClear = TESSARO_FOURCC('c', 'l', 'e', 'a'),
  kHICommandSelectAll = TESSARO_FOURCC('s', 'a', 'l', 'l'),
  kHICommandClose = TESSARO_FOURCC('c', 'l', 'o', 's'),
  kHICommandNew = TESSARO_FOURCC('n', 'e', 'w', ' '),
  kHICommandOpen = TESSARO_FOURCC('o', 'p', 'e', 'n'),
  kHICommandSave = TESSARO_FOURCC('s', 'a', 'v', 'e'),
  kHICommandPrint = TESSARO_FOURCC('p', 'r', 'n', 't'),
  kHICommandAppHelp = TESSARO_FOURCC('a', 'h', 'l', 'p'),
  kHICommandOther = TESSARO_FOURCC('o', 't', 'h', 'r')
};
struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    MenuItemIndex menuItemIndex;
  } menu;
};
struct HICommandExtended {
  UInt32 attributes;
  UInt32 commandID;
  union {
    ControlRef control;
    WindowRef window;
    struct {
      MenuRef menuRef;
      MenuItemIndex menuItemIndex;
    } menu;
  } source;
};
// Sends ('cmds', kEventCommandProcess) with the command to the target
// (the user focus window's target, else the application, when NULL).
OSStatus ProcessHICommand(const HICommand *inCommand);

// ---------------------------------------------------------------------------
// Windows

enum : WindowClass {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kUtilityWindowClass = 8,
  kHelpWindowClass = 10,
  kSheetWindowClass = 11,
  kToolbarWindowClass = 12,
  kPlainWindowClass = 13,
  kOverlayWindowClass = 14,
  kSheetAlertWindowClass = 15,
  kAltPlainWindowClass = 16,
  kDrawerWindowClass = 20,
  kAllWindowClasses = 0xFFFFFFFF
};
enum : WindowAttributes {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1 << 0,
  kWindowCollapseBoxAttribute = 1 << 3,
  kWindowResizableAttribute = 1 << 4,
  kWindowStandardHandlerAttribute = 1 << 25,
  kWindowCompositingAttribute = 1 << 19
};
enum : WindowRegionCode {
  kWindowTitleBarRgn = 0,
  kWindowTitleTextRgn = 1,
  kWindowCloseBoxRgn = 2,
  kWindowStructureRgn = 32,
  kWindowContentRgn = 33,
  kWindowUpdateRgn = 34,
  kWindowOpaqueRgn = 35,
  kWindowGlobalPortRgn = 40
};
enum : WindowPositionMethod {
  kWindowCenterOnMainScreen = 1,
  kWindowCenterOnParentWindow = 2,
  kWindowCenterOnParentWindowScreen = 3,
  kWindowCascadeOnMainScreen = 4,
  kWindowCascadeOnParentWindow = 5,
  kWindowCascadeOnParentWindowScreen = 6,
  kWindowCascadeStartAtParentWindowScreen = 10,
  kWindowAlertPositionOnMainScreen = 7,
  kWindowAlertPositionOnParentWindow = 8,
  kWindowAlertPositionOnParentWindowScreen = 9
};

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect *contentBounds, WindowRef *outWindow);
// Removes every handler of the window and its controls, ends an app-modal
// loop still running on it, disposes of its controls, and frees it.
void DisposeWindow(WindowRef window);
OSStatus GetWindowClass(WindowRef inWindow, WindowClass *outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes *outAttributes);
// Content bounds (kWindowContentRgn) in global coordinates; the structure
// region adds a 22-pixel title bar above.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect *globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect *globalBounds);
void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean fUpdate);
// Centring uses the available bounds of the screen (below the menu bar):
// left = screen left + (screen width - window width) / 2, and likewise top.
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method);
// The window's port rectangle: (0, 0, content height, content width).
Rect *GetWindowPortBounds(WindowRef window, Rect *bounds);
CGrafPtr GetWindowPort(WindowRef window);
Rect *GetPortBounds(CGrafPtr port, Rect *rect);
OSStatus GetAvailableWindowPositioningBounds(GDHandle inDevice, Rect *outAvailableRect);
GDHandle GetMainDevice(void);
OSStatus SetWindowTitleWithCFString(WindowRef inWindow, CFStringRef inString);
OSStatus CopyWindowTitleAsCFString(WindowRef inWindow, CFStringRef *outString);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, Boolean showFlag);
Boolean IsWindowVisible(WindowRef window);
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
OSStatus ActivateWindow(WindowRef inWindow, Boolean inActivate);
Boolean IsWindowActive(WindowRef inWindow);
Boolean IsValidWindowPtr(WindowRef possibleWindow);
WindowRef FrontWindow(void);
WindowRef FrontNonFloatingWindow(void);
WindowRef GetFrontWindowOfClass(WindowClass inWindowClass, Boolean mustBeVisible);
WindowRef GetNextWindowOfClass(WindowRef inWindow, WindowClass inWindowClass,
                               Boolean mustBeVisible);
void SetWRefCon(WindowRef window, SInt32 data);
SInt32 GetWRefCon(WindowRef window);
void DrawControls(WindowRef window);
void UpdateControls(WindowRef window, void *updateRegion);
OSStatus SetWindowProperty(WindowRef window, PropertyCreator propertyCreator,
                           PropertyTag propertyTag, ByteCount propertySize,
                           const void *propertyBuffer);
OSStatus GetWindowProperty(WindowRef window, PropertyCreator propertyCreator,
                           PropertyTag propertyTag, ByteCount bufferSize, ByteCount *actualSize,
                           void *propertyBuffer);
OSStatus GetWindowPropertySize(WindowRef window, PropertyCreator creator, PropertyTag tag,
                               ByteCount *size);
OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator propertyCreator,
                              PropertyTag propertyTag);
OSStatus SetWindowDefaultButton(WindowRef inWindow, ControlRef inControl);
OSStatus SetWindowCancelButton(WindowRef inWindow, ControlRef inControl);
OSStatus GetWindowDefaultButton(WindowRef inWindow, ControlRef *outControl);
OSStatus GetWindowCancelButton(WindowRef inWindow, ControlRef *outControl);
OSStatus SetWindowModality(WindowRef inWindow, UInt32 inModalKind, WindowRef inUnavailableWindow);

// App-modal loops nest: each runs until QuitAppModalLoopForWindow names its
// window (or the window is disposed of, or the modal time-out fails it).
OSStatus RunAppModalLoopForWindow(WindowRef inWindow);
OSStatus QuitAppModalLoopForWindow(WindowRef inWindow);
OSStatus BeginAppModalStateForWindow(WindowRef inWindow);
OSStatus EndAppModalStateForWindow(WindowRef inWindow);

// ---------------------------------------------------------------------------
// Controls

struct ControlID {
  OSType signature;
  SInt32 id;
};
typedef ControlID HIViewID;
struct ControlKind {
  OSType signature;
  OSType kind;
};

enum : OSType { kControlKindSignatureApple = TESSARO_FOURCC('a', 'p', 'p', 'l') };
enum : OSType {
  kControlKindBevelButton = TESSARO_FOURCC('b', 'e', 'v', 'l'),
  kControlKindChasingArrows = TESSARO_FOURCC('c', 'a', 'r', 'r'),
  kControlKindCheckBox = TESSARO_FOURCC('c', 'b', 'o', 'x'),
  kControlKindDataBrowser = TESSARO_FOURCC('d', 'a', 't', 'b'),
  kControlKindEditText = TESSARO_FOURCC('e', 't', 'x', 't'),
  kControlKindEditUnicodeText = TESSARO_FOURCC('e', 'u', 't', 'x'),
  kControlKindGroupBox = TESSARO_FOURCC('g', 'r', 'p', 'b'),
  kControlKindCheckGroupBox = TESSARO_FOURCC('c', 'g', 'r', 'p'),
  kControlKindPopupGroupBox = TESSARO_FOURCC('p', 'g', 'r', 'p'),
  kControlKindIcon = TESSARO_FOURCC('i', 'c', 'o', 'n'),
  kControlKindImageWell = TESSARO_FOURCC('w', 'e', 'l', 'l'),
  kControlKindLittleArrows = TESSARO_FOURCC('l', 'a', 'r', 'r'),
  kControlKindPicture = TESSARO_FOURCC('p', 'i', 'c', 't'),
  kControlKindPopupButton = TESSARO_FOURCC('p', 'o', 'p', 'b'),
  kControlKindProgressBar = TESSARO_FOURCC('p', 'r', 'g', 'b'),
  kControlKindPushButton = TESSARO_FOURCC('p', 'u', 's', 'h'),
  kControlKindRadioButton = TESSARO_FOURCC('r', 'd', 'i', 'o'),
  kControlKindRadioGroup = TESSARO_FOURCC('r', 'g', 'r', 'p'),
  kControlKindRoundButton = TESSARO_FOURCC('r', 'n', 'd', 'b'),
  kControlKindScrollBar = TESSARO_FOURCC('s', 'b', 'a', 'r'),
  kControlKindSeparator = TESSARO_FOURCC('s', 'e', 'p', 'a'),
  kControlKindSlider = TESSARO_FOURCC('s', 'l', 'd', 'r'),
  kControlKindStaticText = TESSARO_FOURCC('s', 't', 'x', 't'),
  kControlKindTabs = TESSARO_FOURCC('t', 'a', 'b', 's'),
  kControlKindUserPane = TESSARO_FOURCC('u', 'p', 'a', 'n'),
  kControlKindHIImageView = TESSARO_FOURCC('i', 'm', 'a', 'g')
};

// Part codes.
enum : ControlPartCode {
  kControlNoPart = 0,
  kControlIndicatorPart = 129,
  kControlDisabledPart = 254,
  kControlInactivePart = 255,
  kControlLabelPart = 1,
  kControlMenuPart = 2,
  kControlTrianglePart = 4,
  kControlEditTextPart = 5,
  kControlPicturePart = 6,
  kControlIconPart = 7,
  kControlClockPart = 8,
  kControlListBoxPart = 24,
  kControlListBoxDoubleClickPart = 25,
  kControlImageWellPart = 26,
  kControlRadioGroupPart = 27,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 11,
  kControlUpButtonPart = 20,
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlEntireControl = 0
};
enum : ControlFocusPart {
  kControlFocusNoPart = 0,
  kControlFocusNextPart = -1,
  kControlFocusPrevPart = -2
};

// Control data tags.
enum : ResType {
  kControlEditTextTextTag = TESSARO_FOURCC('t', 'e', 'x', 't'),
  kControlEditTextCFStringTag = TESSARO_FOURCC('c', 'f', 's', 't'),
  kControlEditTextPasswordTag = TESSARO_FOURCC('p', 'a', 's', 's'),
  kControlEditTextPasswordCFStringTag = TESSARO_FOURCC('p', 'w', 'c', 'f'),
  kControlEditTextSelectionTag = TESSARO_FOURCC('s', 'e', 'l', 'e'),
  kControlEditTextSingleLineTag = TESSARO_FOURCC('s', 'g', 'l', 'c'),
  kControlEditTextKeyScriptBehaviorTag = TESSARO_FOURCC('k', 's', 'c', 'r'),
  kControlEditTextLockedTag = TESSARO_FOURCC('l', 'o', 'c', 'k'),
  kControlEditTextInsertTextBufferTag = TESSARO_FOURCC('i', 'n', 't', 'x'),
  kControlEditTextInsertCFStringRefTag = TESSARO_FOURCC('i', 'n', 'c', 'f'),
  kControlEditTextValidationProcTag = TESSARO_FOURCC('v', 'a', 'l', 'i'),
  kControlEditTextKeyFilterTag = TESSARO_FOURCC('f', 'l', 't', 'r'),
  kControlEditUnicodeTextPostUpdateProcTag = TESSARO_FOURCC('u', 'p', 'u', 'p'),
  kControlStaticTextTextTag = TESSARO_FOURCC('t', 'e', 'x', 't'),
  kControlStaticTextCFStringTag = TESSARO_FOURCC('c', 'f', 's', 't'),
  kControlStaticTextTextHeightTag = TESSARO_FOURCC('t', 'h', 'e', 'i'),
  kControlStaticTextTruncTag = TESSARO_FOURCC('t', 'r', 'u', 'n'),
  kControlProgressBarIndeterminateTag = TESSARO_FOURCC('i', 'n', 'd', 'e'),
  kControlProgressBarAnimatingTag = TESSARO_FOURCC('a', 'n', 'i', 'm'),
  kControlPopupButtonMenuHandleTag = TESSARO_FOURCC('m', 'h', 'a', 'n'),
  kControlPopupButtonMenuRefTag = TESSARO_FOURCC('m', 'h', 'a', 'n'),
  kControlPopupButtonOwnedMenuRefTag = TESSARO_FOURCC('o', 'm', 'r', 'f'),
  kControlIconResourceIDTag = TESSARO_FOURCC('i', 'r', 'e', 's'),
  kControlIconContentTag = TESSARO_FOURCC('c', 'o', 'n', 't'),
  kControlIconTransformTag = TESSARO_FOURCC('t', 'r', 'f', 'm'),
  kControlImageWellContentTag = TESSARO_FOURCC('c', 'o', 'n', 't'),
  kControlBevelButtonContentTag = TESSARO_FOURCC('c', 'o', 'n', 't'),
  kControlPictureHandleTag = TESSARO_FOURCC('p', 'i', 'c', 'h'),
  kControlFontStyleTag = TESSARO_FOURCC('f', 'o', 'n', 't'),
  kControlKeyFilterTag = TESSARO_FOURCC('f', 'l', 't', 'r')
};
// Keyboard script behaviours (kControlEditTextKeyScriptBehaviorTag).
enum : OSType {
  kControlKeyScriptBehaviorAllowAnyScript = TESSARO_FOURCC('a', 'n', 'y', 's'),
  kControlKeyScriptBehaviorPrefersRoman = TESSARO_FOURCC('p', 'r', 'm', 'n'),
  kControlKeyScriptBehaviorRequiresRoman = TESSARO_FOURCC('r', 'r', 'm', 'n')
};

struct ControlEditTextSelectionRec {
  SInt16 selStart;
  SInt16 selEnd;
};
typedef SInt16 ControlContentType;
enum : ControlContentType {
  kControlContentTextOnly = 0,
  kControlNoContent = 0,
  kControlContentIconSuiteRes = 1,
  kControlContentCIconRes = 2,
  kControlContentPictRes = 3,
  kControlContentICONRes = 4,
  kControlContentIconSuiteHandle = 129,
  kControlContentCIconHandle = 130,
  kControlContentPictHandle = 131,
  kControlContentIconRef = 132,
  kControlContentICON = 133,
  kControlContentCGImageRef = 134
};
struct ControlButtonContentInfo {
  ControlContentType contentType;
  union {
    SInt16 resID;
    IconRef iconRef;
    CGImageRef imageRef;
    Handle iconSuite;
  } u;
};
typedef ControlButtonContentInfo ControlImageContentInfo;
struct ControlFontStyleRec {
  SInt16 flags;
  SInt16 font;
  SInt16 size;
  SInt16 style;
  SInt16 mode;
  SInt16 just;
  RGBColor foreColor;
  RGBColor backColor;
};
// Which fields of a ControlFontStyleRec count, and the theme fonts of its
// font field.
enum : SInt16 {
  kControlUseFontMask = 0x0001,
  kControlUseFaceMask = 0x0002,
  kControlUseSizeMask = 0x0004,
  kControlUseForeColorMask = 0x0008,
  kControlUseBackColorMask = 0x0010,
  kControlUseModeMask = 0x0020,
  kControlUseJustMask = 0x0040,
  kControlUseAllMask = 0x00FF
};
enum : SInt16 {
  kControlFontBigSystemFont = -1,
  kControlFontSmallSystemFont = -2,
  kControlFontSmallBoldSystemFont = -3,
  kControlFontViewSystemFont = -4,
  kControlFontMiniSystemFont = -5
};

typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;
ControlActionUPP NewControlActionUPP(ControlActionProcPtr userRoutine);
void DisposeControlActionUPP(ControlActionUPP userUPP);
typedef void (*ControlEditTextValidationProcPtr)(ControlRef theControl);
typedef ControlEditTextValidationProcPtr ControlEditTextValidationUPP;
ControlEditTextValidationUPP NewControlEditTextValidationUPP(
    ControlEditTextValidationProcPtr userRoutine);
void DisposeControlEditTextValidationUPP(ControlEditTextValidationUPP userUPP);
typedef void *TXNObject;
typedef OSStatus (*EditUnicodePostUpdateProcPtr)(void *uniText, UniCharCount uniTextLength,
                                                 UniCharArrayOffset iStartOffset,
                                                 UniCharArrayOffset iEndOffset, void *refcon);
typedef EditUnicodePostUpdateProcPtr EditUnicodePostUpdateUPP;
EditUnicodePostUpdateUPP NewEditUnicodePostUpdateUPP(EditUnicodePostUpdateProcPtr userRoutine);
void DisposeEditUnicodePostUpdateUPP(EditUnicodePostUpdateUPP userUPP);
// The post-update procedure is called after every text change of the field
// with the field's text; refcon is the control.

// Creation. Every control starts enabled, active and visible, value 0,
// minimum 0, maximum 0 (1 for check boxes and radio buttons), embedded in the
// window's root control.
OSStatus CreateRootControl(WindowRef inWindow, ControlRef *outControl);
OSStatus GetRootControl(WindowRef inWindow, ControlRef *outControl);
HIViewRef HIViewGetRoot(WindowRef inWindow);
// Any kind: the generic creator the nib loader uses.
OSStatus TessaroCreateControl(WindowRef window, OSType kind, const Rect *bounds,
                              ControlRef *outControl);
OSStatus CreatePushButtonControl(WindowRef window, const Rect *boundsRect, CFStringRef title,
                                 ControlRef *outControl);
OSStatus CreateCheckBoxControl(WindowRef window, const Rect *boundsRect, CFStringRef title,
                               SInt32 initialValue, Boolean autoToggle, ControlRef *outControl);
OSStatus CreateRadioButtonControl(WindowRef window, const Rect *boundsRect, CFStringRef title,
                                  SInt32 initialValue, Boolean autoToggle,
                                  ControlRef *outControl);
OSStatus CreateRadioGroupControl(WindowRef window, const Rect *boundsRect,
                                 ControlRef *outControl);
OSStatus CreatePopupButtonControl(WindowRef window, const Rect *boundsRect, CFStringRef title,
                                  SInt16 menuID, Boolean variableWidth, SInt16 titleWidth,
                                  SInt16 titleJustification, UInt8 titleStyle,
                                  ControlRef *outControl);
OSStatus CreateStaticTextControl(WindowRef window, const Rect *boundsRect, CFStringRef text,
                                 const ControlFontStyleRec *style, ControlRef *outControl);
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect *boundsRect,
                                      CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec *style, ControlRef *outControl);
OSStatus CreateUserPaneControl(WindowRef window, const Rect *boundsRect, UInt32 features,
                               ControlRef *outControl);
// A user pane's draw procedure (data tag kControlUserPaneDrawProcTag), called
// when the pane is drawn; QDBeginCGContext on its window's port gives the
// context to draw into meanwhile.
typedef void (*ControlUserPaneDrawProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlUserPaneDrawProcPtr ControlUserPaneDrawUPP;
ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr userRoutine);
void DisposeControlUserPaneDrawUPP(ControlUserPaneDrawUPP userUPP);
enum : ResType { kControlUserPaneDrawProcTag = TESSARO_FOURCC('d', 'r', 'a', 'w') };
OSStatus CreateGroupBoxControl(WindowRef window, const Rect *boundsRect, CFStringRef title,
                               Boolean primary, ControlRef *outControl);
OSStatus CreateLittleArrowsControl(WindowRef window, const Rect *boundsRect, SInt32 value,
                                   SInt32 minimum, SInt32 maximum, SInt32 increment,
                                   ControlRef *outControl);
OSStatus CreateIconControl(WindowRef inWindow, const Rect *inBoundsRect,
                           const ControlButtonContentInfo *inIconContent, Boolean inDontTrack,
                           ControlRef *outControl);
OSStatus CreateRoundButtonControl(WindowRef inWindow, const Rect *inBoundsRect, SInt16 inSize,
                                  ControlButtonContentInfo *inContent, ControlRef *outControl);
OSStatus CreateSeparatorControl(WindowRef window, const Rect *boundsRect,
                                ControlRef *outControl);
OSStatus CreateProgressBarControl(WindowRef window, const Rect *boundsRect, SInt32 value,
                                  SInt32 minimum, SInt32 maximum, Boolean indeterminate,
                                  ControlRef *outControl);
OSStatus CreateChasingArrowsControl(WindowRef window, const Rect *boundsRect,
                                    ControlRef *outControl);
void DisposeControl(ControlRef theControl);

// Lookup and identity.
OSStatus GetControlByID(WindowRef inWindow, const ControlID *inID, ControlRef *outControl);
// Depth-first search below inStartView (itself included).
OSStatus HIViewFindByID(HIViewRef inStartView, HIViewID inID, HIViewRef *outControl);
OSStatus GetControlID(ControlRef inControl, ControlID *outID);
OSStatus SetControlID(ControlRef inControl, const ControlID *inID);
OSStatus GetControlKind(ControlRef inControl, ControlKind *outControlKind);
OSStatus GetControlCommandID(ControlRef inControl, UInt32 *outCommandID);
OSStatus SetControlCommandID(ControlRef inControl, UInt32 inCommandID);
WindowRef GetControlOwner(ControlRef inControl);
HIViewRef HIViewGetWindow(HIViewRef inView);
Boolean IsValidControlHandle(ControlRef theControl);
SInt32 GetControlReference(ControlRef theControl);
void SetControlReference(ControlRef theControl, SInt32 data);

// Embedding. A control embedded in another keeps its window coordinates.
OSStatus EmbedControl(ControlRef inControl, ControlRef inContainer);
OSStatus HIViewAddSubview(HIViewRef inParent, HIViewRef inNewChild);
OSStatus HIViewRemoveFromSuperview(HIViewRef inView);
OSStatus GetSuperControl(ControlRef inControl, ControlRef *outParent);
HIViewRef HIViewGetSuperview(HIViewRef inView);
OSStatus CountSubControls(ControlRef inControl, UInt16 *outNumChildren);
// inIndex counts from 1.
OSStatus GetIndexedSubControl(ControlRef inControl, UInt16 inIndex, ControlRef *outSubControl);
HIViewRef HIViewGetFirstSubview(HIViewRef inView);
HIViewRef HIViewGetNextView(HIViewRef inView);

// Geometry.
Rect *GetControlBounds(ControlRef control, Rect *bounds);
void SetControlBounds(ControlRef control, const Rect *bounds);
void MoveControl(ControlRef theControl, SInt16 h, SInt16 v);
void SizeControl(ControlRef theControl, SInt16 w, SInt16 h);
OSStatus HIViewGetFrame(HIViewRef inView, HIRect *outRect);
OSStatus HIViewSetFrame(HIViewRef inView, const HIRect *inRect);
OSStatus HIViewGetBounds(HIViewRef inView, HIRect *outRect);
OSStatus HIViewMoveBy(HIViewRef inView, CGFloat inDX, CGFloat inDY);
// Best rectangle: for static text the height of its text laid out in the
// control's width (see the text metrics below); other kinds their bounds.
OSStatus GetBestControlRect(ControlRef inControl, Rect *outRect, SInt16 *outBaseLineOffset);

// Values. Setting a value clamps it into [minimum, maximum]; setting a
// minimum or maximum clamps the value again.
SInt32 GetControl32BitValue(ControlRef theControl);
void SetControl32BitValue(ControlRef theControl, SInt32 newValue);
SInt32 GetControl32BitMinimum(ControlRef theControl);
void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum);
SInt32 GetControl32BitMaximum(ControlRef theControl);
void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum);
SInt16 GetControlValue(ControlRef theControl);
void SetControlValue(ControlRef theControl, SInt16 newValue);
SInt16 GetControlMinimum(ControlRef theControl);
void SetControlMinimum(ControlRef theControl, SInt16 newMinimum);
SInt16 GetControlMaximum(ControlRef theControl);
void SetControlMaximum(ControlRef theControl, SInt16 newMaximum);
OSStatus SetControlTitleWithCFString(ControlRef inControl, CFStringRef inString);
OSStatus CopyControlTitleAsCFString(ControlRef inControl, CFStringRef *outString);
void SetControlTitle(ControlRef theControl, ConstStr255Param title);
void GetControlTitle(ControlRef theControl, Str255 title);

// State. IsControlEnabled/IsControlActive/IsControlVisible answer for the
// control and its embedders together; the Latently variants for the control
// alone.
OSStatus EnableControl(ControlRef inControl);
OSStatus DisableControl(ControlRef inControl);
Boolean IsControlEnabled(ControlRef inControl);
OSStatus ActivateControl(ControlRef inControl);
OSStatus DeactivateControl(ControlRef inControl);
Boolean IsControlActive(ControlRef inControl);
OSStatus ShowControl(ControlRef inControl);
OSStatus HideControl(ControlRef inControl);
Boolean IsControlVisible(ControlRef inControl);
OSStatus SetControlVisibility(ControlRef inControl, Boolean inIsVisible, Boolean inDoDraw);
OSStatus HIViewSetVisible(HIViewRef inView, Boolean inVisible);
Boolean HIViewIsLatentlyVisible(HIViewRef inView);
Boolean HIViewIsEnabled(HIViewRef inView, Boolean *outIsLatentActive);
Boolean HIViewIsActive(HIViewRef inView, Boolean *outIsLatentActive);
void HiliteControl(ControlRef theControl, ControlPartCode hiliteState);
ControlPartCode GetControlHilite(ControlRef theControl);
// Drawing only counts (TessaroControlGetDrawCount).
void Draw1Control(ControlRef theControl);
#define DrawOneControl(c) Draw1Control(c)
OSStatus HIViewSetNeedsDisplay(HIViewRef inView, Boolean inNeedsDisplay);

// Control data. Text tags ('text', 'cfst', 'pass', 'pwcf') share the field's
// text: 'text' and 'pass' as bytes in the system encoding, 'cfst' and 'pwcf'
// as a CFStringRef (set: the control keeps a copy; get: a new reference the
// caller releases). 'sele' is a ControlEditTextSelectionRec ('intx' and 'incf'
// replace the selection). 'mhan' is a MenuRef (the pop-up retains it; get
// gives it borrowed). 'cont' a ControlButtonContentInfo (an IconRef content is
// acquired, a CGImageRef retained, until replaced or disposed of). 'thei'
// (static text) an SInt16 height, read only. Other tags are stored as bytes.
// Tags a kind does not know give errDataNotSupported on get when never set.
OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName,
                     Size inSize, const void *inData);
OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName,
                     Size inBufferSize, void *inBuffer, Size *outActualSize);
OSErr GetControlDataSize(ControlRef inControl, ControlPartCode inPart, ResType inTagName,
                         Size *outMaxSize);

// Properties.
OSStatus SetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag,
                            ByteCount propertySize, const void *propertyData);
OSStatus GetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag,
                            ByteCount bufferSize, ByteCount *actualSize, void *propertyBuffer);
OSStatus GetControlPropertySize(ControlRef control, OSType propertyCreator,
                                OSType propertyTag, ByteCount *size);
OSStatus RemoveControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag);

// Actions (little arrows, scroll bars): called for each step of a click.
void SetControlAction(ControlRef theControl, ControlActionUPP actionProc);
ControlActionUPP GetControlAction(ControlRef theControl);

// Pop-up buttons.
MenuRef GetControlPopupMenuHandle(ControlRef control);
void SetControlPopupMenuHandle(ControlRef control, MenuRef popupMenu);
#define GetControlPopupMenuRef(c) GetControlPopupMenuHandle(c)
#define SetControlPopupMenuRef(c, m) SetControlPopupMenuHandle((c), (m))

// Keyboard focus.
OSStatus SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart);
OSStatus GetKeyboardFocus(WindowRef inWindow, ControlRef *outControl);
OSStatus ClearKeyboardFocus(WindowRef inWindow);
OSStatus AdvanceKeyboardFocus(WindowRef inWindow);

// ---------------------------------------------------------------------------
// Menus

enum : MenuItemAttributes {
  kMenuItemAttrDisabled = 1 << 0,
  kMenuItemAttrIconDisabled = 1 << 1,
  kMenuItemAttrSubmenuParentChoosable = 1 << 2,
  kMenuItemAttrDynamic = 1 << 3,
  kMenuItemAttrNotPreviousAlternate = 1 << 4,
  kMenuItemAttrHidden = 1 << 5,
  kMenuItemAttrSeparator = 1 << 6,
  kMenuItemAttrSectionHeader = 1 << 7,
  kMenuItemAttrIgnoreMeta = 1 << 8,
  kMenuItemAttrAutoRepeat = 1 << 9
};
enum : UInt8 {
  kMenuNoIcon = 0,
  kMenuIconType = 1,
  kMenuIconRefType = 8,
  kMenuCGImageRefType = 9
};
enum : UInt16 { noMark = 0, checkMark = 18 };

OSStatus CreateNewMenu(MenuID inMenuID, MenuAttributes inMenuAttributes, MenuRef *outMenuRef);
OSStatus DisposeMenu(MenuRef theMenu);
OSStatus RetainMenu(MenuRef inMenu);
OSStatus ReleaseMenu(MenuRef inMenu);
ItemCount GetMenuRetainCount(MenuRef inMenu);
MenuID GetMenuID(MenuRef menu);
OSStatus SetMenuTitleWithCFString(MenuRef inMenu, CFStringRef inString);
OSStatus CopyMenuTitleAsCFString(MenuRef inMenu, CFStringRef *outString);
UInt16 CountMenuItems(MenuRef theMenu);
OSStatus AppendMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID,
                                        MenuItemIndex *outNewItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString,
                                        MenuItemIndex inAfterItem,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID);
void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef inMenu, MenuItemIndex inFirstItem, ItemCount inNumItems);
OSStatus SetMenuItemTextWithCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef inString);
OSStatus CopyMenuItemTextAsCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef *outString);
// Item 0 is the whole menu.
void EnableMenuItem(MenuRef theMenu, MenuItemIndex item);
void DisableMenuItem(MenuRef theMenu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setTheseAttributes,
                                  MenuItemAttributes clearTheseAttributes);
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes *outAttributes);
OSStatus SetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand inCommandID);
OSStatus GetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand *outCommandID);
void SetItemMark(MenuRef theMenu, MenuItemIndex item, UInt16 markChar);
void GetItemMark(MenuRef theMenu, MenuItemIndex item, UInt16 *markChar);
void CheckMenuItem(MenuRef theMenu, MenuItemIndex item, Boolean checked);
// Handle: an IconRef (acquired) for kMenuIconRefType, a CGImageRef (retained)
// for kMenuCGImageRefType; kMenuNoIcon removes the icon.
OSErr SetMenuItemIconHandle(MenuRef inMenu, MenuItemIndex inItem, UInt8 inIconType,
                            Handle inIconHandle);
OSErr GetMenuItemIconHandle(MenuRef inMenu, MenuItemIndex inItem, UInt8 *outIconType,
                            Handle *outIconHandle);

// ---------------------------------------------------------------------------
// Icons
//
// Icon files are icon-family files ('icns' holding PNG entries) or plain PNG
// or TIFF files. A registered icon's owner count starts at 1 (the
// registration's); AcquireIconRef adds one, ReleaseIconRef and
// UnregisterIconRef take one, and the icon is freed at 0. System icons
// (creator 'macs') exist for every type and are never freed.

enum : OSType {
  kSystemIconsCreator = TESSARO_FOURCC('m', 'a', 'c', 's'),
  kAlertCautionIcon = TESSARO_FOURCC('c', 'a', 'u', 't'),
  kAlertNoteIcon = TESSARO_FOURCC('n', 'o', 't', 'e'),
  kAlertStopIcon = TESSARO_FOURCC('s', 't', 'o', 'p'),
  kGenericApplicationIcon = TESSARO_FOURCC('A', 'P', 'P', 'L'),
  kGenericDocumentIcon = TESSARO_FOURCC('d', 'o', 'c', 'u'),
  kGenericFolderIcon = TESSARO_FOURCC('f', 'l', 'd', 'r'),
  kHelpIcon = TESSARO_FOURCC('h', 'e', 'l', 'p'),
  kPrinterIcon = TESSARO_FOURCC('p', 'r', 'n', 't')
};
enum : SInt16 { kOnSystemDisk = -32768 };

OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef *iconFile,
                               IconRef *theIconRef);
// The same from a file path; the registration of another file under the same
// creator and type replaces the earlier one.
OSErr TessaroRegisterIconRefFromPath(OSType creator, OSType iconType, const char *path,
                                     IconRef *theIconRef);
OSErr UnregisterIconRef(OSType creator, OSType iconType);
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef *theIconRef);
OSErr AcquireIconRef(IconRef theIconRef);
OSErr ReleaseIconRef(IconRef theIconRef);
OSErr GetIconRefOwners(IconRef theIconRef, UInt16 *owners);
Boolean IsValidIconRef(IconRef theIconRef);
// The icon's picture (the largest PNG entry), borrowed; NULL for system icons
// without one.
CGImageRef TessaroIconRefGetImage(IconRef theIconRef);
// The file an icon was registered from ("" for system icons), borrowed.
const char *TessaroIconRefGetPath(IconRef theIconRef);

// ---------------------------------------------------------------------------
// Help tags

typedef OSType HMContentType;
enum : HMContentType {
  kHMNoContent = TESSARO_FOURCC('n', 'o', 'n', 'e'),
  kHMCFStringContent = TESSARO_FOURCC('c', 'f', 's', 't'),
  kHMCFStringLocalizedContent = TESSARO_FOURCC('c', 'f', 's', 'l'),
  kHMPascalStrContent = TESSARO_FOURCC('p', 's', 't', 'r'),
  kHMStrResContent = TESSARO_FOURCC('s', 't', 'r', '#'),
  kHMTEHandleContent = TESSARO_FOURCC('t', 'x', 't', 'h')
};
typedef SInt16 HMTagDisplaySide;
enum : HMTagDisplaySide {
  kHMDefaultSide = 0,
  kHMOutsideTopScriptAligned = 1,
  kHMOutsideLeftCenterAligned = 2,
  kHMOutsideBottomScriptAligned = 3,
  kHMOutsideRightCenterAligned = 4
};
enum : SInt32 { kMacHelpVersion = 3 };
enum : SInt32 { kHMMinimumContentIndex = 0, kHMMaximumContentIndex = 1 };
struct HMHelpContent {
  HMContentType contentType;
  union {
    CFStringRef tagCFString;
    Str255 tagString;
    struct {
      SInt16 hmmResID;
      SInt16 hmmIndex;
    } tagStringRes;
    Handle tagTEHandle;
  } u;
};
struct HMHelpContentRec {
  SInt32 version;
  Rect absHotRect;
  HMTagDisplaySide tagSide;
  HMHelpContent content[2];
};
// The control keeps copies of the strings. A control without help content
// gives version kMacHelpVersion with kHMNoContent in both slots.
OSStatus HMSetControlHelpContent(ControlRef inControl, const HMHelpContentRec *inContent);
// The strings returned are borrowed from the control.
OSStatus HMGetControlHelpContent(ControlRef inControl, HMHelpContentRec *outContent);

// ---------------------------------------------------------------------------
// Scrap (clipboard)

typedef FourCharCode ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;
enum : ScrapFlavorType {
  kScrapFlavorTypeText = TESSARO_FOURCC('T', 'E', 'X', 'T'),
  kScrapFlavorTypeUnicode = TESSARO_FOURCC('u', 't', 'x', 't')
};
inline constexpr OSStatus noScrapErr = -100;
inline constexpr OSStatus noTypeErr = -102;
enum : ScrapFlavorFlags { kScrapFlavorMaskNone = 0 };
OSStatus GetCurrentScrap(ScrapRef *scrap);
OSStatus ClearCurrentScrap(void);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size *byteCount);
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size *byteCount,
                            void *destination);
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flags,
                        Size flavorSize, const void *flavorData);

// ---------------------------------------------------------------------------
// Theme text metrics
//
// Headless text metrics: each character (grapheme) is 7 pixels wide, 14 when
// it is East Asian wide or full-width; a line is 16 pixels high. Wrapping
// breaks at spaces when it can, else between characters.

enum : ThemeFontID { kThemeSystemFont = 0, kThemeSmallSystemFont = 1, kThemeApplicationFont = 2 };
enum : ThemeDrawState { kThemeStateInactive = 0, kThemeStateActive = 1, kThemeStatePressed = 2 };
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000 };
enum : SInt16 { kTessaroCharWidth = 7, kTessaroLineHeight = 16 };
// ioBounds->x (in) limits the width for wrapping when non-zero; the result
// is the laid-out size.
OSStatus GetThemeTextDimensions(CFStringRef inString, ThemeFontID inFontID,
                                ThemeDrawState inState, Boolean inWrapToWidth, Point *ioBounds,
                                SInt16 *outBaseline);
// Shortens the text so that it fits inPixelWidthLimit, ending (truncEnd) in
// an ellipsis "…"; *outTruncated tells whether it had to.
OSStatus TruncateThemeText(CFMutableStringRef inString, ThemeFontID inFontID,
                           ThemeDrawState inState, SInt16 inPixelWidthLimit, TruncCode inTruncWhere,
                           Boolean *outTruncated);
OSStatus GetThemeTextColor(SInt16 inColor, SInt16 inDepth, Boolean inColorDev, RGBColor *outColor);
enum : SInt16 { kThemeTextColorDialogActive = 1, kThemeTextColorDialogInactive = 2 };

// Cursors (state only).
enum : UInt32 { kThemeArrowCursor = 0, kThemeWatchCursor = 7 };
OSStatus SetThemeCursor(UInt32 inCursor);
UInt32 TessaroGetThemeCursor(void);
void InitCursor(void);

// ---------------------------------------------------------------------------
// Dialogs and standard alerts

enum : AlertType {
  kAlertStopAlert = 0,
  kAlertNoteAlert = 1,
  kAlertCautionAlert = 2,
  kAlertPlainAlert = 3
};
enum : DialogItemIndex {
  kAlertStdAlertOKButton = 1,
  kAlertStdAlertCancelButton = 2,
  kAlertStdAlertOtherButton = 3,
  kAlertStdAlertHelpButton = 4
};
enum : UInt32 { kStdCFStringAlertVersionOne = 1, kStdCFStringAlertVersionTwo = 2 };
enum : UInt16 { kWindowDefaultPosition = 0 };
enum : OptionBits {
  kStdAlertDoNotDisposeSheet = 1 << 0,
  kStdAlertDoNotAnimateOnDefault = 1 << 1,
  kStdAlertDoNotAnimateOnCancel = 1 << 2,
  kStdAlertDoNotAnimateOnOther = 1 << 3,
  kStdAlertDoNotCloseOnHelp = 1 << 4
};
// Button texts of value -1 are the standard texts ("OK", "Cancel", "Don't
// Save").
#define kAlertDefaultOKText ((CFStringRef)(-1))
#define kAlertDefaultCancelText ((CFStringRef)(-1))
#define kAlertDefaultOtherText ((CFStringRef)(-1))
struct AlertStdCFStringAlertParamRec {
  UInt32 version;
  Boolean movable;
  Boolean helpButton;
  CFStringRef defaultText;
  CFStringRef cancelText;
  CFStringRef otherText;
  SInt16 defaultButton;
  SInt16 cancelButton;
  UInt16 position;
  OptionBits flags;
};
// Defaults: movable, no help button, OK text standard, no cancel or other
// button, default button 1, cancel button 0.
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec *param, UInt32 version);
// The alert window holds push buttons with ids {'alrt', item} for items 1
// (OK), 2 (Cancel), 3 (Other), 4 (Help) and static texts {'alrt', 10}
// (message) and {'alrt', 11} (explanation).
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec *param, DialogRef *outAlert);

// Classic event records, as modal filters see them.
typedef UInt16 EventKindClassic;
enum : UInt16 {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  activateEvt = 8,
  osEvt = 15
};
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };
struct EventRecord {
  UInt16 what;
  unsigned long message;  // keys: character code | key code << 8; activate: the WindowRef
  UInt32 when;
  Point where;
  EventModifiers modifiers;
};
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord *theEvent,
                                      DialogItemIndex *itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;
ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr userRoutine);
void DisposeModalFilterUPP(ModalFilterUPP userUPP);
Boolean InvokeModalFilterUPP(DialogRef theDialog, EventRecord *theEvent,
                             DialogItemIndex *itemHit, ModalFilterUPP userUPP);
// The standard filter: Return/Enter hit the default item, Escape or
// Command-period the cancel item (highlighting the button); a mouse-up on an
// enabled button hits its item. Returns true when it chose an item.
OSErr GetStdFilterProc(ModalFilterUPP *theProc);
Boolean StdFilterProc(DialogRef theDialog, EventRecord *theEvent, DialogItemIndex *itemHit);
// Runs the alert app-modally: the scripted user answers it; each event it
// makes goes through the filter first (the standard filter when NULL), and
// an event the filter does not claim gets the standard behaviour. Disposes of
// the alert. *outItemHit is 0 when the modal time-out failed it.
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex *outItemHit);
WindowRef GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);
void DisposeDialog(DialogRef theDialog);
OSErr GetDialogItemAsControl(DialogRef inDialog, SInt16 inItemNo, ControlRef *outControl);
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem);
DialogItemIndex GetDialogDefaultItem(DialogRef theDialog);
DialogItemIndex GetDialogCancelItem(DialogRef theDialog);
// Alert details, for tests.
AlertType TessaroAlertGetType(DialogRef alert);
CFStringRef TessaroAlertGetMessage(DialogRef alert);      // borrowed
CFStringRef TessaroAlertGetExplanation(DialogRef alert);  // borrowed, may be NULL

// ---------------------------------------------------------------------------
// Tab controls
//
// Tabs are counted from 1; the value is the tab shown. A person's click on a
// tab (TessaroChooseItem with the tab's number) sets the value, calls the
// action procedure with the tab's number as the part, then sends the hit with
// that part. A disabled tab can't be clicked. Nib: "Tabs" array of strings
// on a 'tabs' control.

typedef UInt16 ControlTabSize;
typedef UInt16 ControlTabDirection;
enum : ControlTabSize { kControlTabSizeLarge = 0, kControlTabSizeSmall = 1, kControlTabSizeMini = 3 };
enum : ControlTabDirection {
  kControlTabDirectionNorth = 0,
  kControlTabDirectionSouth = 1,
  kControlTabDirectionEast = 2,
  kControlTabDirectionWest = 3
};
enum : ResType {
  kControlTabContentRectTag = TESSARO_FOURCC('r', 'e', 'c', 't'),
  kControlTabEnabledFlagTag = TESSARO_FOURCC('e', 'n', 'a', 'b'),
  kControlTabFontStyleTag = TESSARO_FOURCC('f', 'o', 'n', 't'),
  kControlTabInfoTag = TESSARO_FOURCC('t', 'a', 'b', 'i'),
  kControlTabImageContentTag = TESSARO_FOURCC('c', 'o', 'n', 't')
};
enum : SInt16 { kControlTabInfoVersionZero = 0, kControlTabInfoVersionOne = 1 };
struct ControlTabEntry {
  ControlButtonContentInfo *icon;
  CFStringRef name;
  Boolean enabled;
};
struct ControlTabInfoRecV1 {
  SInt16 version;  // kControlTabInfoVersionOne
  SInt16 iconSuiteID;
  CFStringRef name;
};
OSStatus CreateTabsControl(WindowRef window, const Rect *boundsRect, ControlTabSize size,
                           ControlTabDirection direction, UInt16 numTabs,
                           const ControlTabEntry *tabArray, ControlRef *outControl);
// The tab data: kControlTabInfoTag (ControlTabInfoRecV1; the name is copied
// in, and copied out for the caller to release), kControlTabEnabledFlagTag
// (Boolean) for the tab numbered inPart, through SetControlData and
// GetControlData; kControlTabContentRectTag (Rect, read only) for the
// content area below the tabs. Setting the maximum changes the number of
// tabs.

// ---------------------------------------------------------------------------
// Drawing
//
// A window is drawn whenever a picture of it is asked for: its shown
// controls in embedding order, each with its draw handlers first
// (('cntl', kEventControlDraw) with kEventParamCGContextRef, a context of the
// whole window with a bottom-left origin, clipped to the control) and its
// user-pane draw procedure; when no handler took the event the control's
// own look follows. Disabled and inactive controls (and those inside
// disabled embedders) are drawn dimmed; hidden ones not at all.

// A new bitmap context (RGBA) holding the window's picture; the caller
// releases it. NULL for a window that is gone.
CGContextRef TessaroCreateWindowContext(WindowRef window);
// The same as an image (caller releases).
CGImageRef TessaroCopyWindowImage(WindowRef window);
// The window's picture as a PNG file.
OSStatus TessaroWriteWindowPNG(WindowRef window, const char *path);
// The context a user-pane draw procedure draws into, while its window is
// drawn; -50 at other times or for another port.
OSStatus QDBeginCGContext(CGrafPtr inPort, CGContextRef *outContext);
OSStatus QDEndCGContext(CGrafPtr inPort, CGContextRef *inoutContext);

// ---------------------------------------------------------------------------
// Data browser (list view; containers make it a tree)
//
// Items are ids the browser holds in containers (kDataBrowserNoItem is the
// root); a container's children exist only while it is open. The browser
// keeps no cell contents: the item-data callback is asked whenever a cell is
// drawn or read, and the notification callback hears every change, in this
// order:
//   AddDataBrowserItems       kDataBrowserItemAdded per item, in the order given
//   RemoveDataBrowserItems    per item, children of an open container first:
//                             kDataBrowserItemDeselected (when selected), then
//                             kDataBrowserItemRemoved; then one
//                             kDataBrowserSelectionSetChanged when the
//                             selection changed
//   SetDataBrowserSelectedItems  kDataBrowserItemDeselected for each item
//                             leaving the selection (row order), then
//                             kDataBrowserItemSelected for each item joining it
//                             (in the order given), then one
//                             kDataBrowserSelectionSetChanged
//   OpenDataBrowserContainer  kDataBrowserContainerOpened (add the children then)
//   CloseDataBrowserContainer kDataBrowserContainerClosing, the children
//                             removed as above, kDataBrowserContainerClosed
// A person's click (TessaroDataBrowserClickItem) asks the item-data callback
// for kDataBrowserItemIsSelectableProperty first; a double click then sends
// kDataBrowserItemDoubleClicked; the disclosure triangle opens or closes the
// container, then sends kDataBrowserUserToggledContainer. Callbacks may change
// the browser again from inside a notification.
// Rows are shown depth first in the order items were added (sorted with the
// compare callback when a sort property is set). Keys are not taken by the
// browser: they go on to the window's handlers.

typedef UInt32 DataBrowserItemID;
typedef UInt32 DataBrowserPropertyID;
typedef DataBrowserPropertyID DataBrowserTableViewColumnID;
typedef UInt32 DataBrowserTableViewColumnIndex;
typedef UInt32 DataBrowserTableViewRowIndex;
typedef OSType DataBrowserPropertyType;
typedef OptionBits DataBrowserPropertyFlags;
typedef UInt32 DataBrowserItemNotification;
typedef OptionBits DataBrowserItemState;
typedef OSType DataBrowserViewStyle;
typedef UInt32 DataBrowserSetOption;
typedef OptionBits DataBrowserSelectionFlags;
typedef UInt8 DataBrowserRevealOptions;
typedef UInt16 DataBrowserSortOrder;
typedef void *DataBrowserItemDataRef;
typedef UInt16 ThemeButtonValue;

inline constexpr OSStatus errDataBrowserNotConfigured = -4970;
inline constexpr OSStatus errDataBrowserItemNotFound = -4971;
inline constexpr OSStatus errDataBrowserItemNotAdded = -4975;
inline constexpr OSStatus errDataBrowserPropertyNotFound = -4972;
inline constexpr OSStatus errDataBrowserInvalidPropertyPart = -4973;
inline constexpr OSStatus errDataBrowserInvalidPropertyData = -4974;
inline constexpr OSStatus errDataBrowserPropertyNotSupported = -4979;

enum : DataBrowserItemID { kDataBrowserNoItem = 0 };
enum : DataBrowserViewStyle {
  kDataBrowserNoView = TESSARO_FOURCC('?', '?', '?', '?'),
  kDataBrowserListView = TESSARO_FOURCC('l', 's', 't', 'v'),
  kDataBrowserColumnView = TESSARO_FOURCC('c', 'l', 'm', 'v')
};
enum : DataBrowserItemState {
  kDataBrowserItemAnyState = 0xFFFFFFFFu,
  kDataBrowserItemNoState = 0,
  kDataBrowserItemIsSelected = 1 << 0,
  kDataBrowserContainerIsOpen = 1 << 1,
  kDataBrowserItemIsDragTarget = 1 << 2
};
enum : DataBrowserSetOption {
  kDataBrowserItemsAdd = 0,
  kDataBrowserItemsAssign = 1,
  kDataBrowserItemsToggle = 2,
  kDataBrowserItemsRemove = 3
};
enum : DataBrowserSelectionFlags {
  kDataBrowserDragSelect = 1 << 0,
  kDataBrowserSelectOnlyOne = 1 << 1,
  kDataBrowserResetSelection = 1 << 2,
  kDataBrowserCmdTogglesSelection = 1 << 3,
  kDataBrowserNoDisjointSelection = 1 << 4,
  kDataBrowserAlwaysExtendSelection = 1 << 5,
  kDataBrowserNeverEmptySelectionSet = 1 << 6
};
enum : DataBrowserItemNotification {
  kDataBrowserItemAdded = 1,
  kDataBrowserItemRemoved = 2,
  kDataBrowserEditStarted = 3,
  kDataBrowserEditStopped = 4,
  kDataBrowserItemSelected = 5,
  kDataBrowserItemDeselected = 6,
  kDataBrowserItemDoubleClicked = 7,
  kDataBrowserContainerOpened = 8,
  kDataBrowserContainerClosing = 9,
  kDataBrowserContainerClosed = 10,
  kDataBrowserContainerSorting = 11,
  kDataBrowserContainerSorted = 12,
  kDataBrowserUserToggledContainer = 16,
  kDataBrowserTargetChanged = 15,
  kDataBrowserUserStateChanged = 13,
  kDataBrowserSelectionSetChanged = 14
};
// Properties the browser itself asks for (the columns use the application's
// own four-character ids).
enum : DataBrowserPropertyID {
  kDataBrowserItemNoProperty = 0,
  kDataBrowserItemIsActiveProperty = 1,
  kDataBrowserItemIsSelectableProperty = 2,
  kDataBrowserItemIsEditableProperty = 3,
  kDataBrowserItemIsContainerProperty = 4,
  kDataBrowserContainerIsOpenableProperty = 5,
  kDataBrowserContainerIsClosableProperty = 6,
  kDataBrowserContainerIsSortableProperty = 7,
  kDataBrowserItemSelfIdentityProperty = 8,
  kDataBrowserContainerAliasIDProperty = 9,
  kDataBrowserColumnViewPreviewProperty = 10,
  kDataBrowserItemParentContainerProperty = 11
};
enum : DataBrowserPropertyType {
  kDataBrowserCustomType = TESSARO_FOURCC('?', '?', '?', '?'),
  kDataBrowserIconType = TESSARO_FOURCC('i', 'c', 'n', 'r'),
  kDataBrowserTextType = TESSARO_FOURCC('t', 'e', 'x', 't'),
  kDataBrowserDateTimeType = TESSARO_FOURCC('d', 'a', 't', 'e'),
  kDataBrowserSliderType = TESSARO_FOURCC('s', 'l', 'd', 'r'),
  kDataBrowserCheckboxType = TESSARO_FOURCC('c', 'h', 'b', 'x'),
  kDataBrowserProgressBarType = TESSARO_FOURCC('p', 'r', 'o', 'g'),
  kDataBrowserRelevanceRankType = TESSARO_FOURCC('r', 'a', 'n', 'k'),
  kDataBrowserPopupMenuType = TESSARO_FOURCC('m', 'e', 'n', 'u'),
  kDataBrowserIconAndTextType = TESSARO_FOURCC('t', 'i', 'c', 'n')
};
enum : DataBrowserPropertyFlags {
  kDataBrowserDefaultPropertyFlags = 0,
  kDataBrowserPropertyIsMutable = 1 << 0,
  kDataBrowserPropertyIsEditable = 1 << 0,
  kDataBrowserTableViewSelectionColumn = 1 << 16,
  kDataBrowserListViewSelectionColumn = 1 << 16,
  kDataBrowserListViewMovableColumn = 1 << 17,
  kDataBrowserListViewSortableColumn = 1 << 18,
  kDataBrowserListViewDefaultColumnFlags = (1 << 17) | (1 << 18)
};
enum : DataBrowserRevealOptions {
  kDataBrowserRevealOnly = 0,
  kDataBrowserRevealAndCenterInView = 1 << 0,
  kDataBrowserRevealWithoutSelecting = 1 << 1
};
enum : DataBrowserSortOrder {
  kDataBrowserOrderUndefined = 0,
  kDataBrowserOrderIncreasing = 1,
  kDataBrowserOrderDecreasing = 2
};
enum : ThemeButtonValue { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };
enum : DataBrowserTableViewColumnIndex { kDataBrowserListViewAppendColumn = 0xFFFFFFFFu };
enum : UInt32 { kDataBrowserListViewLatestHeaderDesc = 0, kDataBrowserLatestCallbacks = 0 };

typedef OSStatus (*DataBrowserItemDataProcPtr)(ControlRef browser, DataBrowserItemID item,
                                               DataBrowserPropertyID property,
                                               DataBrowserItemDataRef itemData, Boolean setValue);
typedef DataBrowserItemDataProcPtr DataBrowserItemDataUPP;
typedef Boolean (*DataBrowserItemCompareProcPtr)(ControlRef browser, DataBrowserItemID itemOne,
                                                 DataBrowserItemID itemTwo,
                                                 DataBrowserPropertyID sortProperty);
typedef DataBrowserItemCompareProcPtr DataBrowserItemCompareUPP;
typedef void (*DataBrowserItemNotificationProcPtr)(ControlRef browser, DataBrowserItemID item,
                                                   DataBrowserItemNotification message);
typedef DataBrowserItemNotificationProcPtr DataBrowserItemNotificationUPP;
typedef void (*DataBrowserItemProcPtr)(DataBrowserItemID item, DataBrowserItemState state,
                                       void *clientData);
typedef DataBrowserItemProcPtr DataBrowserItemUPP;
DataBrowserItemDataUPP NewDataBrowserItemDataUPP(DataBrowserItemDataProcPtr userRoutine);
void DisposeDataBrowserItemDataUPP(DataBrowserItemDataUPP userUPP);
DataBrowserItemCompareUPP NewDataBrowserItemCompareUPP(DataBrowserItemCompareProcPtr userRoutine);
void DisposeDataBrowserItemCompareUPP(DataBrowserItemCompareUPP userUPP);
DataBrowserItemNotificationUPP NewDataBrowserItemNotificationUPP(
    DataBrowserItemNotificationProcPtr userRoutine);
void DisposeDataBrowserItemNotificationUPP(DataBrowserItemNotificationUPP userUPP);
DataBrowserItemUPP NewDataBrowserItemUPP(DataBrowserItemProcPtr userRoutine);
void DisposeDataBrowserItemUPP(DataBrowserItemUPP userUPP);

struct DataBrowserCallbacks {
  UInt32 version;  // kDataBrowserLatestCallbacks
  union {
    struct {
      DataBrowserItemDataUPP itemDataCallback;
      DataBrowserItemCompareUPP itemCompareCallback;
      DataBrowserItemNotificationUPP itemNotificationCallback;
      void *addDragItemCallback;
      void *acceptDragCallback;
      void *receiveDragCallback;
      void *postProcessDragCallback;
      void *itemHelpContentCallback;
      void *getContextualMenuCallback;
      void *selectContextualMenuCallback;
    } v1;
  } u;
};
// Sets every callback to NULL (the browser's defaults) for the version given.
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks *callbacks);
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks *callbacks);
OSStatus GetDataBrowserCallbacks(ControlRef browser, DataBrowserCallbacks *callbacks);

struct DataBrowserPropertyDesc {
  DataBrowserPropertyID propertyID;
  DataBrowserPropertyType propertyType;
  DataBrowserPropertyFlags propertyFlags;
};
struct DataBrowserListViewHeaderDesc {
  UInt32 version;  // kDataBrowserListViewLatestHeaderDesc
  UInt16 minimumWidth;
  UInt16 maximumWidth;
  SInt16 titleOffset;
  CFStringRef titleString;
  DataBrowserSortOrder initialOrder;
  ControlFontStyleRec btnFontStyle;
  ControlButtonContentInfo btnContentInfo;
};
struct DataBrowserListViewColumnDesc {
  DataBrowserPropertyDesc propertyDesc;
  DataBrowserListViewHeaderDesc headerBtnDesc;
};

OSStatus CreateDataBrowserControl(WindowRef window, const Rect *boundsRect,
                                  DataBrowserViewStyle style, ControlRef *outControl);
OSStatus SetDataBrowserViewStyle(ControlRef browser, DataBrowserViewStyle style);
OSStatus GetDataBrowserViewStyle(ControlRef browser, DataBrowserViewStyle *style);

// Columns. A column's width starts at the browser's column width, within the
// header's minimum and maximum (0: none).
OSStatus AddDataBrowserListViewColumn(ControlRef browser, DataBrowserListViewColumnDesc *columnDesc,
                                      DataBrowserTableViewColumnIndex position);
OSStatus RemoveDataBrowserTableViewColumn(ControlRef browser, DataBrowserTableViewColumnID column);
OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32 *numColumns);
OSStatus GetDataBrowserTableViewColumnProperty(ControlRef browser,
                                               DataBrowserTableViewColumnIndex column,
                                               DataBrowserTableViewColumnID *property);
OSStatus GetDataBrowserTableViewColumnPosition(ControlRef browser,
                                               DataBrowserTableViewColumnID column,
                                               DataBrowserTableViewColumnIndex *position);
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser,
                                                DataBrowserTableViewColumnID column,
                                                Boolean expandableRows);
OSStatus GetDataBrowserListViewDisclosureColumn(ControlRef browser,
                                                DataBrowserTableViewColumnID *column,
                                                Boolean *expandableRows);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height);
OSStatus GetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 *height);
OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, UInt16 height);
OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, UInt16 *height);
OSStatus SetDataBrowserTableViewColumnWidth(ControlRef browser, UInt16 width);
OSStatus GetDataBrowserTableViewColumnWidth(ControlRef browser, UInt16 *width);
OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser,
                                                 DataBrowserTableViewColumnID column, UInt16 width);
OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser,
                                                 DataBrowserTableViewColumnID column, UInt16 *width);
OSStatus SetDataBrowserPropertyFlags(ControlRef browser, DataBrowserPropertyID property,
                                     DataBrowserPropertyFlags flags);
OSStatus GetDataBrowserPropertyFlags(ControlRef browser, DataBrowserPropertyID property,
                                     DataBrowserPropertyFlags *flags);

// Items.
// items NULL adds the ids 1 to numItems. An id already in the browser is
// left where it is. The container must be the root or an open container.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount numItems,
                             const DataBrowserItemID *items, DataBrowserPropertyID preSortProperty);
// numItems 0 or items NULL removes every child of the container.
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                ItemCount numItems, const DataBrowserItemID *items,
                                DataBrowserPropertyID preSortProperty);
// Redraws the rows (all of the container's with numItems 0), asking the
// item-data callback again when they are drawn.
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount numItems,
                                const DataBrowserItemID *items,
                                DataBrowserPropertyID preSortProperty,
                                DataBrowserPropertyID propertyID);
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                 DataBrowserItemState state, ItemCount *numItems);
OSStatus ForEachDataBrowserItem(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                DataBrowserItemState state, DataBrowserItemUPP callback,
                                void *clientData);
OSStatus GetDataBrowserItemState(ControlRef browser, DataBrowserItemID item,
                                 DataBrowserItemState *state);
Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item);
OSStatus SetDataBrowserSelectedItems(ControlRef browser, ItemCount numItems,
                                     const DataBrowserItemID *items,
                                     DataBrowserSetOption operation);
// The first and last selected rows (kDataBrowserNoItem without a selection).
OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID *first,
                                       DataBrowserItemID *last);
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags);
OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags *flags);
OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus SetDataBrowserTarget(ControlRef browser, DataBrowserItemID target);
OSStatus GetDataBrowserTarget(ControlRef browser, DataBrowserItemID *target);
OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property);
OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID *property);
OSStatus SortDataBrowserContainer(ControlRef browser, DataBrowserItemID container,
                                  Boolean sortChildren);
// Rows are counted from 0 in the order they are shown.
OSStatus GetDataBrowserTableViewItemRow(ControlRef browser, DataBrowserItemID item,
                                        DataBrowserTableViewRowIndex *row);
OSStatus GetDataBrowserTableViewItemID(ControlRef browser, DataBrowserTableViewRowIndex row,
                                       DataBrowserItemID *item);
// Scrolls so the item's row is inside the browser.
OSStatus RevealDataBrowserItem(ControlRef browser, DataBrowserItemID item,
                               DataBrowserPropertyID propertyID, DataBrowserRevealOptions options);

// Scrolling. The position is in pixels of the content; it is not clamped.
OSStatus SetDataBrowserScrollPosition(ControlRef browser, UInt32 top, UInt32 left);
OSStatus GetDataBrowserScrollPosition(ControlRef browser, UInt32 *top, UInt32 *left);
OSStatus SetDataBrowserHasScrollBars(ControlRef browser, Boolean horizontal, Boolean vertical);
OSStatus GetDataBrowserHasScrollBars(ControlRef browser, Boolean *horizontal, Boolean *vertical);
OSStatus SetDataBrowserScrollBarInset(ControlRef browser, Rect *insetRect);
OSStatus GetDataBrowserScrollBarInset(ControlRef browser, Rect *insetRect);

// The cell record handed to the item-data callback: a get request fills it
// with the Set... calls, a set request (a person changed the cell) is read
// with the Get... calls. Texts are copied in and copied out.
OSStatus GetDataBrowserItemDataProperty(DataBrowserItemDataRef itemData,
                                        DataBrowserPropertyID *property);
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef theData);
OSStatus GetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef *theData);
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean theData);
OSStatus GetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean *theData);
OSStatus SetDataBrowserItemDataValue(DataBrowserItemDataRef itemData, SInt32 theData);
OSStatus GetDataBrowserItemDataValue(DataBrowserItemDataRef itemData, SInt32 *theData);
OSStatus SetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, ThemeButtonValue theData);
OSStatus GetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, ThemeButtonValue *theData);
OSStatus SetDataBrowserItemDataIcon(DataBrowserItemDataRef itemData, IconRef theData);
OSStatus GetDataBrowserItemDataIcon(DataBrowserItemDataRef itemData, IconRef *theData);
OSStatus SetDataBrowserItemDataItemID(DataBrowserItemDataRef itemData, DataBrowserItemID theData);
OSStatus GetDataBrowserItemDataItemID(DataBrowserItemDataRef itemData, DataBrowserItemID *theData);
OSStatus SetDataBrowserItemDataDrawState(DataBrowserItemDataRef itemData, ThemeDrawState theData);
OSStatus GetDataBrowserItemDataDrawState(DataBrowserItemDataRef itemData, ThemeDrawState *theData);

// ---------------------------------------------------------------------------
// Apple Event descriptors (what Navigation Services hands over)

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef struct OpaqueAEDataStorageType **AEDataStorage;
struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
typedef AEDesc AEDescList;
enum : DescType {
  typeFSRef = TESSARO_FOURCC('f', 's', 'r', 'f'),
  typeAEList = TESSARO_FOURCC('l', 'i', 's', 't'),
  typeWildCardDesc = TESSARO_FOURCC('*', '*', '*', '*')
};
inline constexpr OSStatus errAEDescNotFound = -1701;
inline constexpr OSStatus errAEWrongDataType = -1703;
inline constexpr OSStatus errAEIllegalIndex = -1719;
void AEInitializeDesc(AEDesc *desc);
OSErr AECreateDesc(DescType typeCode, const void *dataPtr, Size dataSize, AEDesc *result);
OSErr AEDisposeDesc(AEDesc *theAEDesc);
Size AEGetDescDataSize(const AEDesc *theAEDesc);
OSErr AEGetDescData(const AEDesc *theAEDesc, void *dataPtr, Size maximumSize);
OSErr AECreateList(const void *factoringPtr, Size factoredSize, Boolean isRecord, AEDescList *resultList);
// index 0 appends; items are counted from 1.
OSErr AEPutPtr(AEDescList *theAEDescList, long index, DescType typeCode, const void *dataPtr, Size dataSize);
OSErr AECountItems(const AEDescList *theAEDescList, long *theCount);
OSErr AEGetNthPtr(const AEDescList *theAEDescList, long index, DescType desiredType, AEKeyword *theAEKeyword,
                  DescType *typeCode, void *dataPtr, Size maximumSize, Size *actualSize);
OSErr AEGetNthDesc(const AEDescList *theAEDescList, long index, DescType desiredType, AEKeyword *theAEKeyword,
                   AEDesc *result);

// ---------------------------------------------------------------------------
// Navigation Services: the Get File dialog
//
// NavDialogRun shows the chooser as an app-modal window (its title the
// creation options' window title) and tells the event procedure
// kNavCBStart, where it may set the folder shown (NavCustomControl
// kNavCtlSetLocation with a typeFSRef descriptor of a folder). A person then
// chooses one existing file or cancels (tests: the scripted user's
// AnswerFileChooser); the event procedure hears kNavCBUserAction with the
// action, then kNavCBTerminate, and NavDialogRun returns. After Open the reply
// holds one typeFSRef item, the file chosen. Only type lists of NULL are
// taken; an object filter, when given, must accept the file.

typedef struct OpaqueNavDialogRef *NavDialogRef;
typedef NavDialogRef NavContext;
typedef UInt32 NavDialogOptionFlags;
typedef UInt32 NavUserAction;
typedef SInt32 NavEventCallbackMessage;
typedef SInt32 NavCustomControlMessage;
typedef UInt32 WindowModality;
typedef SInt16 NavFilterModes;
typedef struct NavTypeList **NavTypeListHandle;

enum : NavDialogOptionFlags {
  kNavNoTypePopup = 0x00000001,
  kNavDontAutoTranslate = 0x00000002,
  kNavDontAddTranslateItems = 0x00000004,
  kNavAllFilesInPopup = 0x00000010,
  kNavAllowStationery = 0x00000020,
  kNavAllowPreviews = 0x00000040,
  kNavAllowMultipleFiles = 0x00000080,
  kNavAllowInvisibleFiles = 0x00000100,
  kNavDontResolveAliases = 0x00000200,
  kNavSelectDefaultLocation = 0x00000400,
  kNavSelectAllReadableItem = 0x00000800,
  kNavSupportPackages = 0x00001000,
  kNavAllowOpenPackages = 0x00002000,
  kNavDontAddRecents = 0x00004000,
  kNavDefaultNavDlogOptions = 0x000000E4
};
enum : NavUserAction {
  kNavUserActionNone = 0,
  kNavUserActionCancel = 1,
  kNavUserActionOpen = 2,
  kNavUserActionSaveAs = 3,
  kNavUserActionChoose = 4
};
enum : NavEventCallbackMessage {
  kNavCBEvent = 0,
  kNavCBCustomize = 1,
  kNavCBStart = 2,
  kNavCBTerminate = 3,
  kNavCBNewLocation = 5,
  kNavCBAccept = 9,
  kNavCBCancel = 10,
  kNavCBUserAction = 12
};
enum : NavCustomControlMessage {
  kNavCtlGetLocation = 7,
  kNavCtlSetLocation = 8,
  kNavCtlCancel = 15,
  kNavCtlAccept = 16,
  kNavCtlTerminate = 30
};
enum : WindowModality {
  kWindowModalityNone = 0,
  kWindowModalitySystemModal = 1,
  kWindowModalityAppModal = 2,
  kWindowModalityWindowModal = 3
};
enum : UInt16 { kNavDialogCreationOptionsVersion = 0, kNavReplyRecordVersion = 2, kNavCBRecVersion = 1 };
inline constexpr OSStatus kNavInvalidCustomControlMessage = -5699;

struct NavDialogCreationOptions {
  UInt16 version;
  NavDialogOptionFlags optionFlags;
  Point location;
  CFStringRef clientName;
  CFStringRef windowTitle;
  CFStringRef actionButtonLabel;
  CFStringRef cancelButtonLabel;
  CFStringRef saveFileName;
  CFStringRef message;
  UInt32 preferenceKey;
  CFArrayRef popupExtension;
  WindowModality modality;
  WindowRef parentWindow;
  char reserved[16];
};
struct NavEventData {
  union {
    EventRecord *event;
    void *param;
  } eventDataParms;
  SInt16 itemHit;
};
struct NavCBRec {
  UInt16 version;
  NavContext context;
  WindowRef window;
  Rect customRect;
  Rect previewRect;
  NavEventData eventData;
  NavUserAction userAction;
  char reserved[218];
};
typedef NavCBRec *NavCBRecPtr;
struct NavReplyRecord {
  UInt16 version;
  Boolean validRecord;
  Boolean replacing;
  Boolean isStationery;
  Boolean translationNeeded;
  AEDescList selection;
  SInt16 keyScript;
  void *fileTranslation;
  UInt32 reserved1;
  CFStringRef saveFileName;
  Boolean saveFileExtensionHidden;
  UInt8 reserved2;
  char reserved[225];
};
typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void *callBackUD);
typedef NavEventProcPtr NavEventUPP;
typedef Boolean (*NavPreviewProcPtr)(NavCBRecPtr callBackParms, void *callBackUD);
typedef NavPreviewProcPtr NavPreviewUPP;
typedef Boolean (*NavObjectFilterProcPtr)(AEDesc *theItem, void *info, void *callBackUD,
                                          NavFilterModes filterMode);
typedef NavObjectFilterProcPtr NavObjectFilterUPP;
NavEventUPP NewNavEventUPP(NavEventProcPtr userRoutine);
void DisposeNavEventUPP(NavEventUPP userUPP);
NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr userRoutine);
void DisposeNavObjectFilterUPP(NavObjectFilterUPP userUPP);

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions *outOptions);
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions *inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void *inClientData, NavDialogRef *outDialog);
OSStatus NavDialogRun(NavDialogRef inDialog);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
// errAEDescNotFound when the dialog did not end with a file chosen.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord *outReply);
OSStatus NavDisposeReply(NavReplyRecord *inReply);
void NavDialogDispose(NavDialogRef inDialog);
WindowRef NavDialogGetWindow(NavDialogRef inDialog);
// kNavCtlSetLocation (parms: AEDesc * of a folder), kNavCtlGetLocation
// (parms: AEDesc * filled, the caller disposes of it), kNavCtlCancel,
// kNavCtlTerminate.
OSStatus NavCustomControl(NavContext inContext, NavCustomControlMessage inSelector, void *ioParms);

// ---------------------------------------------------------------------------
// Nib files

OSStatus CreateNibReference(CFStringRef inNibName, IBNibRef *outNibRef);
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef inBundle, CFStringRef inNibName,
                                        IBNibRef *outNibRef);
// Reads a nib from a file path (tests, tools).
OSStatus TessaroCreateNibReferenceFromPath(const char *path, IBNibRef *outNibRef);
void DisposeNibReference(IBNibRef inNibRef);
OSStatus CreateWindowFromNib(IBNibRef inNibRef, CFStringRef inName, WindowRef *outWindow);
OSStatus CreateMenuFromNib(IBNibRef inNibRef, CFStringRef inName, MenuRef *outMenuRef);
struct TessaroNibControlInfo {
  ControlID id;
  OSType kind;
};
// The controls of a nib window, depth-first in file order. Fills at most
// capacity entries and sets *outCount to the number of controls (call with
// capacity 0 to count).
OSStatus TessaroNibGetControls(IBNibRef inNibRef, CFStringRef inWindowName,
                               TessaroNibControlInfo *outControls, ItemCount capacity,
                               ItemCount *outCount);
// The window names of a nib in file order (a new array of strings).
OSStatus TessaroNibCopyWindowNames(IBNibRef inNibRef, CFArrayRef *outNames);
// The nib window name a window was created from, borrowed (NULL otherwise).
CFStringRef TessaroWindowGetNibName(WindowRef window);

// ---------------------------------------------------------------------------
// Test seams

// Seconds a modal loop or alert waits without any event before it fails.
void TessaroSetModalTimeout(double seconds);
double TessaroGetModalTimeout(void);
// Called with a message when a modal loop or alert times out with nothing to
// end it. NULL restores the default (print and abort).
typedef void (*TessaroFailureHandler)(const char *message, void *context);
void TessaroSetFailureHandler(TessaroFailureHandler handler, void *context);
// The scripted user's hook: called on the main thread when a modal loop or an
// alert starts (kind 1 window loop, 2 alert, 3 file chooser), with the modal
// window. It may
// act on the window (press buttons, type) and returns whether it acted.
typedef Boolean (*TessaroModalHook)(UInt32 kind, WindowRef window, void *context);
void TessaroSetModalHook(TessaroModalHook hook, void *context);
// The number of redraws a control got (Draw1Control, redraws of data setters
// that redraw, HIViewSetNeedsDisplay true).
UInt32 TessaroControlGetDrawCount(ControlRef control);
// A person's actions, as the scripted user performs them: each makes the
// events the toolbox makes for them. -50 for a NULL or disposed control;
// errControlHiddenOrDisabled (-30593) when the control (or an embedder) is
// hidden or disabled, or its window is not shown: a person can only act on
// what is on the screen.
inline constexpr OSStatus errControlHiddenOrDisabled = -30593;
// A click: ('cntl', kEventControlClick); check boxes toggle, radio buttons
// turn on (and their radio group takes their index); then
// ('cntl', kEventControlHit) with the part, whose standard handler sends the
// control's command.
OSStatus TessaroClickControl(ControlRef control);
// Pop-up button: item (1-based) is chosen; radio group: its item-th radio
// button is clicked (or the group's value set when it has none). Then the hit
// and the command (the menu item's command, else the control's).
OSStatus TessaroChooseItem(ControlRef control, SInt32 item);
// Little arrows: steps calls of the action procedure with the part, then a hit.
OSStatus TessaroClickArrows(ControlRef control, ControlPartCode part, SInt32 steps);
// Focus the field (kEventControlSetFocusPart), then each character (UTF-8
// text, composed characters as one key) as ('keyb', kEventRawKeyDown) to the
// focus, which the window's standard handler turns into
// ('text', kEventTextInputUnicodeForKeyEvent).
OSStatus TessaroTypeText(ControlRef field, const char *utf8);
// One key to the window's keyboard focus (or the window), as above.
OSStatus TessaroPressKey(WindowRef window, UInt8 charCode, UInt32 modifiers);
// Puts the text on the scrap, focuses the field and presses Command-V.
OSStatus TessaroPasteText(ControlRef field, const char *utf8);
// The close box: ('wind', kEventWindowClose).
OSStatus TessaroCloseWindow(WindowRef window);
// Data browser rows as a person uses them (the item must be a row shown):
// a click asks kDataBrowserItemIsSelectableProperty, focuses the browser and
// selects the row (cmdKey toggles it, shiftKey extends the selection from
// the first selected row; kDataBrowserSelectOnlyOne and
// kDataBrowserNeverEmptySelectionSet are obeyed), with the notifications of
// SetDataBrowserSelectedItems.
OSStatus TessaroDataBrowserClickItem(ControlRef browser, DataBrowserItemID item,
                                     UInt32 modifiers);
// A click, then kDataBrowserItemDoubleClicked.
OSStatus TessaroDataBrowserDoubleClickItem(ControlRef browser, DataBrowserItemID item);
// The disclosure triangle of a container row (the browser needs a disclosure
// column): opens or closes it, then kDataBrowserUserToggledContainer.
OSStatus TessaroDataBrowserToggleContainer(ControlRef browser, DataBrowserItemID item);
// Reading a cell as it is shown: asks the item-data callback (a get request)
// and copies the text it set (an empty string when it set none).
OSStatus TessaroDataBrowserCopyCellText(ControlRef browser, DataBrowserItemID item,
                                        DataBrowserPropertyID property, CFStringRef *outText);
// A running alert: press a button (item), a key, or activate it, each going
// through the alert's filter first.
OSStatus TessaroAlertPressItem(DialogRef alert, DialogItemIndex item);
OSStatus TessaroAlertPressKey(DialogRef alert, UInt8 charCode, UInt32 modifiers);
OSStatus TessaroAlertActivate(DialogRef alert);
// The file chooser a person answers (the window of a running
// NavDialogRun): chooses a file that exists (fnfErr for none, a folder gives
// paramErr, a file the filter refuses errAEWrongDataType), or cancels.
OSStatus TessaroNavChooseFile(WindowRef chooser, const char *path);
OSStatus TessaroNavCancel(WindowRef chooser);
// The folder the chooser shows (a new string; NULL when none was set).
CFStringRef TessaroNavCopyLocation(WindowRef chooser);
// The chooser's action button label, borrowed (NULL for the default).
CFStringRef TessaroNavGetActionButtonLabel(WindowRef chooser);
// Modal loops running now (innermost last); the count.
ItemCount TessaroGetModalDepth(void);
WindowRef TessaroGetModalWindow(ItemCount depth);  // 0 innermost
// Live windows (for leak checks in tests).
ItemCount TessaroGetWindowCount(void);
