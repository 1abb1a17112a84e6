// Navigation Services' Get File dialog, and the Apple Event descriptors it
// hands its reply in. The chooser is an app-modal window that the scripted
// user answers (carbon.h).
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "carbon_internal.h"
#include "cf_ref.h"
#include "process_manager.h"

namespace {

// What a descriptor's data handle points at.
struct DescData {
  // The plain data of a descriptor; it stays empty for one made by AECreateList.
  std::vector<UInt8> bytes;
  // Each item is a descriptor owned by the list and freed with it in AEDisposeDesc.
  std::vector<AEDesc> items;  // lists
};

// Gives null for a descriptor set up by AEInitializeDesc, which callers use to tell that it holds
// no data.
DescData *Data(const AEDesc *d) { return reinterpret_cast<DescData *>(d->dataHandle); }

}  // namespace

struct OpaqueNavDialogRef {
  // A copy of the caller's options. The six strings in it are retained on creation and released by
  // NavDialogDispose.
  NavDialogCreationOptions options{};
  NavEventUPP event = nullptr;
  NavObjectFilterUPP filter = nullptr;
  void *client = nullptr;
  // Set only while NavDialogRun is at work; null before and after.
  WindowRef window = nullptr;
  std::string location;  // the folder shown ("" none)
  std::string chosen;
  // The last answer. It outlives the window, so the reply can be fetched once the run is over.
  NavUserAction action = kNavUserActionNone;
  // Guards against a nested run and against disposing of a dialog whose modal session is still
  // going on.
  bool running = false;
};

namespace {

// Serves as both creator and tag of the window property that leads from a chooser window back to
// its dialog.
const OSType kNavProperty = TESSARO_FOURCC('T', 'S', 'n', 'v');

NavDialogRef DialogOfWindow(WindowRef window) {
  NavDialogRef d = nullptr;
  // The property holds the dialog pointer itself. A window without it gives null, which callers
  // treat as not being a chooser.
  if (GetWindowProperty(window, kNavProperty, kNavProperty, sizeof d, nullptr, &d) != noErr) return nullptr;
  return d;
}

std::string PathOf(const AEDesc *desc) {
  // Every failure in here gives an empty path, so callers need just one test.
  if (!desc || desc->descriptorType != typeFSRef || !desc->dataHandle) return {};
  FSRef ref;
  if (AEGetDescData(desc, &ref, sizeof ref) != noErr) return {};
  UInt8 path[1024];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return {};
  return reinterpret_cast<const char *>(path);
}

OSErr FileDesc(const std::string &path, AEDesc *out) {
  FSRef ref;
  Boolean folder = false;
  OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8 *>(path.c_str()), &ref, &folder);
  if (err != noErr) return err;
  // The caller owns the descriptor and must dispose of it.
  return AECreateDesc(typeFSRef, &ref, sizeof ref, out);
}

void Tell(NavDialogRef d, NavEventCallbackMessage message) {
  if (!d->event) return;
  NavCBRec rec{};
  rec.version = kNavCBRecVersion;
  // The context is the dialog itself, so a callback can hand it straight to NavCustomControl.
  rec.context = d;
  rec.window = d->window;
  rec.userAction = d->action;
  d->event(message, &rec, d->client);
}

// A person's answer: the chosen file, or cancel; the dialog then ends.
void End(NavDialogRef d, NavUserAction action, const std::string &path) {
  // The action and path are stored before the callback is told, so it sees the new action in its
  // record and can already ask for the reply.
  d->action = action;
  d->chosen = path;
  Tell(d, kNavCBUserAction);
  if (d->window) QuitAppModalLoopForWindow(d->window);
}

}  // namespace

// ---- Descriptors -------------------------------------------------------------------------

void AEInitializeDesc(AEDesc *desc) {
  if (!desc) return;
  desc->descriptorType = typeNull;
  desc->dataHandle = nullptr;
}
OSErr AECreateDesc(DescType type, const void *data, Size size, AEDesc *result) {
  // Null data is accepted with size 0, which is how AECreateList makes an empty descriptor.
  if (!result || size < 0 || (size > 0 && !data)) return paramErr;
  auto *d = new DescData();
  d->bytes.assign(static_cast<const UInt8 *>(data), static_cast<const UInt8 *>(data) + size);
  result->descriptorType = type;
  result->dataHandle = reinterpret_cast<AEDataStorage>(d);
  return noErr;
}
OSErr AEDisposeDesc(AEDesc *desc) {
  if (!desc) return paramErr;
  if (DescData *d = Data(desc)) {
    // Items are disposed of first, and recursively, since deleting the data alone would leak what
    // each item points at.
    for (AEDesc &item : d->items) AEDisposeDesc(&item);
    delete d;
  }
  // Resetting to a null descriptor makes a second dispose do nothing.
  AEInitializeDesc(desc);
  return noErr;
}
Size AEGetDescDataSize(const AEDesc *desc) { return desc && Data(desc) ? Size(Data(desc)->bytes.size()) : 0; }
OSErr AEGetDescData(const AEDesc *desc, void *data, Size maximum) {
  if (!desc || !data || maximum < 0) return paramErr;
  DescData *d = Data(desc);
  if (!d) return errAEDescNotFound;
  // Copies at most maximum bytes and reports no error when the data is cut; AEGetDescDataSize
  // gives the full length.
  std::memcpy(data, d->bytes.data(), std::min(size_t(maximum), d->bytes.size()));
  return noErr;
}
OSErr AECreateList(const void *, Size, Boolean isRecord, AEDescList *result) {
  // Only plain lists are supported, so asking for a record fails.
  if (!result || isRecord) return paramErr;
  OSErr err = AECreateDesc(typeAEList, nullptr, 0, result);
  return err;
}
OSErr AEPutPtr(AEDescList *list, long index, DescType type, const void *data, Size size) {
  if (!list || list->descriptorType != typeAEList || !Data(list)) return errAEWrongDataType;
  std::vector<AEDesc> &items = Data(list)->items;
  // Indexes start at 1, and 0 means append. With 2 items, 1 and 2 replace, 0 and 3 append, and 4
  // is refused.
  if (index < 0 || size_t(index) > items.size() + 1) return errAEIllegalIndex;
  AEDesc item;
  // The new item is built before the list is touched, so a failure leaves the list as it was.
  OSErr err = AECreateDesc(type, data, size, &item);
  if (err != noErr) return err;
  if (index == 0 || size_t(index) == items.size() + 1) {
    items.push_back(item);
  } else {
    // The replaced item's data must be freed before its slot is overwritten, or the only pointer
    // to it would be lost.
    AEDisposeDesc(&items[size_t(index - 1)]);
    items[size_t(index - 1)] = item;
  }
  return noErr;
}
OSErr AECountItems(const AEDescList *list, long *count) {
  if (!list || !count) return paramErr;
  if (list->descriptorType != typeAEList || !Data(list)) return errAEWrongDataType;
  *count = long(Data(list)->items.size());
  return noErr;
}
OSErr AEGetNthDesc(const AEDescList *list, long index, DescType desired, AEKeyword *keyword, AEDesc *result) {
  if (!list || !result) return paramErr;
  if (list->descriptorType != typeAEList || !Data(list)) return errAEWrongDataType;
  const std::vector<AEDesc> &items = Data(list)->items;
  if (index < 1 || size_t(index) > items.size()) return errAEIllegalIndex;
  const AEDesc &item = items[size_t(index - 1)];
  // No conversion between types is done: the caller must ask for the item's own type or for the
  // wildcard.
  if (desired != typeWildCardDesc && desired != item.descriptorType) return errAECoercionFail;
  // Records cannot be made here, so an item has no keyword to report.
  if (keyword) *keyword = 0;
  const DescData *d = Data(&item);
  // The caller gets its own copy of the bytes and must dispose of it; the list keeps its item.
  return AECreateDesc(item.descriptorType, d->bytes.data(), Size(d->bytes.size()), result);
}
OSErr AEGetNthPtr(const AEDescList *list, long index, DescType desired, AEKeyword *keyword, DescType *type,
                  void *data, Size maximum, Size *actual) {
  AEDesc item;
  AEInitializeDesc(&item);
  OSErr err = AEGetNthDesc(list, index, desired, keyword, &item);
  if (err != noErr) return err;
  if (type) *type = item.descriptorType;
  // Reports the item's full size even if less is copied: a 10-byte item with maximum 4 copies 4
  // bytes and reports 10, so a caller can notice the cut.
  if (actual) *actual = AEGetDescDataSize(&item);
  if (data) err = AEGetDescData(&item, data, maximum);
  // The temporary copy is freed whether or not copying the data succeeded.
  AEDisposeDesc(&item);
  return err;
}

// ---- The Get File dialog -------------------------------------------------------------------

NavEventUPP NewNavEventUPP(NavEventProcPtr p) { return p; }
// A UPP here is the function pointer itself, so there is nothing to free.
void DisposeNavEventUPP(NavEventUPP) {}
NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr p) { return p; }
void DisposeNavObjectFilterUPP(NavObjectFilterUPP) {}

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions *out) {
  if (!out) return paramErr;
  *out = NavDialogCreationOptions{};
  out->version = kNavDialogCreationOptionsVersion;
  out->optionFlags = kNavDefaultNavDlogOptions;
  out->location = Point{-1, -1};
  out->modality = kWindowModalityAppModal;
  return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions *options, NavTypeListHandle types,
                                NavEventUPP event, NavPreviewUPP, NavObjectFilterUPP filter, void *client,
                                NavDialogRef *out) {
  tcarbon::CheckMainThread("NavCreateGetFileDialog");
  if (!out) return paramErr;
  *out = nullptr;
  if (types) return paramErr;  // no type lists here
  // The version is tested before any other option is used. Null options are fine and mean the
  // defaults.
  if (options && options->version != kNavDialogCreationOptionsVersion) return paramErr;
  if (options && (options->optionFlags & kNavAllowMultipleFiles)) return paramErr;  // one file only
  auto *d = new OpaqueNavDialogRef();
  if (options) d->options = *options;
  else NavGetDefaultDialogCreationOptions(&d->options);
  // The structure copy above duplicates only the pointers, so each string is retained to outlive
  // the caller's own references. NavDialogDispose must release the same six.
  for (CFStringRef *s : {&d->options.clientName, &d->options.windowTitle, &d->options.actionButtonLabel,
                         &d->options.cancelButtonLabel, &d->options.saveFileName, &d->options.message})
    if (*s) CFRetain(*s);
  // This field is not among those retained, so the dialog does not keep the caller's pointer.
  d->options.popupExtension = nullptr;
  d->event = event;
  d->filter = filter;
  d->client = client;
  *out = d;
  return noErr;
}

OSStatus NavDialogRun(NavDialogRef d) {
  tcarbon::CheckMainThread("NavDialogRun");
  // A dialog can be run again after it finishes, but not from inside its own run.
  if (!d || d->running) return paramErr;
  Rect bounds{100, 200, 500, 800};
  OSStatus err = CreateNewWindow(kMovableModalWindowClass, 0, &bounds, &d->window);
  if (err != noErr) return err;
  SetWindowTitleWithCFString(d->window, d->options.windowTitle ? d->options.windowTitle : CFSTR("Open"));
  // Stored before the window is shown, so the answering calls can find the dialog as soon as the
  // chooser is visible.
  SetWindowProperty(d->window, kNavProperty, kNavProperty, sizeof d, &d);
  // Set before the first callback, because cancelling through NavCustomControl is refused unless
  // the dialog is running.
  d->running = true;
  // The answer of an earlier run is cleared, so it cannot pass for the answer to this one.
  d->action = kNavUserActionNone;
  d->chosen.clear();
  ShowWindow(d->window);
  Tell(d, kNavCBStart);
  tcarbon::LoopEntry entry;
  entry.window = tcarbon::W(d->window);
  bool ok = tcarbon::RunModalSession(entry.window, 3, &entry, "file chooser");
  // A session that fails without an answer counts as a cancel; an answer already given is kept.
  if (!ok && d->action == kNavUserActionNone) d->action = kNavUserActionCancel;
  // Sent while the window still exists, since the callback's record carries it.
  Tell(d, kNavCBTerminate);
  d->running = false;
  DisposeWindow(d->window);
  d->window = nullptr;
  // Cancelling is a normal end and returns noErr; callers tell it from a choice by the user
  // action.
  return ok ? noErr : eventLoopTimedOutErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef d) { return d ? d->action : kNavUserActionNone; }

OSStatus NavDialogGetReply(NavDialogRef d, NavReplyRecord *reply) {
  if (!d || !reply) return paramErr;
  *reply = NavReplyRecord{};
  reply->version = kNavReplyRecordVersion;
  AEInitializeDesc(&reply->selection);
  // A cancelled or unanswered dialog has no selection to report.
  if (d->action != kNavUserActionOpen || d->chosen.empty()) return errAEDescNotFound;
  OSErr err = AECreateList(nullptr, 0, false, &reply->selection);
  FSRef ref;
  if (err == noErr) err = FSPathMakeRef(reinterpret_cast<const UInt8 *>(d->chosen.c_str()), &ref, nullptr);
  // Index 0 appends, so the selection is a list of exactly one file reference.
  if (err == noErr) err = AEPutPtr(&reply->selection, 0, typeFSRef, &ref, sizeof ref);
  if (err != noErr) {
    AEDisposeDesc(&reply->selection);
    return err;
  }
  // Set last, so a reply is marked valid only when its selection is complete.
  reply->validRecord = true;
  return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord *reply) {
  if (!reply) return paramErr;
  AEDisposeDesc(&reply->selection);
  reply->validRecord = false;
  return noErr;
}

void NavDialogDispose(NavDialogRef d) {
  // While the dialog runs this does nothing, as NavDialogRun still uses the object. The caller
  // must dispose of it again once the run returns.
  if (!d || d->running) return;
  for (CFStringRef s : {d->options.clientName, d->options.windowTitle, d->options.actionButtonLabel,
                        d->options.cancelButtonLabel, d->options.saveFileName, d->options.message})
    if (s) CFRelease(s);
  delete d;
}

WindowRef NavDialogGetWindow(NavDialogRef d) { return d ? d->window : nullptr; }

OSStatus NavCustomControl(NavContext d, NavCustomControlMessage selector, void *parms) {
  tcarbon::CheckMainThread("NavCustomControl");
  if (!d) return paramErr;
  switch (selector) {
    case kNavCtlSetLocation: {
      std::string path = PathOf(static_cast<const AEDesc *>(parms));
      struct stat st;
      // The location must be an existing folder; otherwise the old one stays and no event is sent.
      if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return paramErr;
      d->location = path;
      // Sent after the new folder is stored, so a callback that asks for the location gets the new
      // one.
      Tell(d, kNavCBNewLocation);
      return noErr;
    }
    case kNavCtlGetLocation:
      if (!parms || d->location.empty()) return paramErr;
      // The caller's descriptor is filled with new data, which the caller must dispose of.
      return FileDesc(d->location, static_cast<AEDesc *>(parms));
    case kNavCtlCancel:
    case kNavCtlTerminate:
      // Both selectors end a running dialog as a cancel.
      if (!d->running) return paramErr;
      End(d, kNavUserActionCancel, "");
      return noErr;
    default:
      return kNavInvalidCustomControlMessage;
  }
}

// ---- A person's answer ---------------------------------------------------------------------

OSStatus TessaroNavChooseFile(WindowRef chooser, const char *path) {
  NavDialogRef d = DialogOfWindow(chooser);
  if (!d || !d->running || !path) return paramErr;
  // A hidden chooser cannot be answered, just as a person could not click in it.
  if (!IsWindowVisible(chooser)) return errControlHiddenOrDisabled;
  struct stat st;
  if (stat(path, &st) != 0) return fnfErr;
  if (S_ISDIR(st.st_mode)) return paramErr;
  // The filter is asked about the file as the dialog would offer it. A refusal returns an error
  // without ending the dialog, so another file can still be chosen.
  if (d->filter) {
    AEDesc item;
    AEInitializeDesc(&item);
    OSErr err = FileDesc(path, &item);
    if (err != noErr) return err;
    bool shown = d->filter(&item, nullptr, d->client, 0);
    // Freed before the verdict is looked at, so both outcomes release it.
    AEDisposeDesc(&item);
    if (!shown) return errAEWrongDataType;
  }
  End(d, kNavUserActionOpen, path);
  return noErr;
}

OSStatus TessaroNavCancel(WindowRef chooser) {
  NavDialogRef d = DialogOfWindow(chooser);
  if (!d || !d->running) return paramErr;
  if (!IsWindowVisible(chooser)) return errControlHiddenOrDisabled;
  End(d, kNavUserActionCancel, "");
  return noErr;
}

CFStringRef TessaroNavCopyLocation(WindowRef chooser) {
  NavDialogRef d = DialogOfWindow(chooser);
  if (!d || d->location.empty()) return nullptr;
  // The caller owns this string, unlike the label returned by TessaroNavGetActionButtonLabel.
  return CFStringCreateWithCString(nullptr, d->location.c_str(), kCFStringEncodingUTF8);
}

CFStringRef TessaroNavGetActionButtonLabel(WindowRef chooser) {
  NavDialogRef d = DialogOfWindow(chooser);
  // Returns the dialog's own string without retaining it, or null when no label was given; it must
  // not be released by the caller.
  return d ? d->options.actionButtonLabel : nullptr;
}
