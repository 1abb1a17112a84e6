/*
 * Sets up a session, a window with the preview's controls and a core context, lets tests change
 * the settings, and reads back which pictures and icons the views chose. The private machine is
 * registered during static initialization, and its callback makes the strings bundle. The setters
 * write only to the session's tickets or PPD dictionary, so nothing they change reaches the views
 * until Refresh runs both updates. LayerFile, LayerLoaded and IconFile then read the view record
 * and the icon controls, while Render sends a draw event and captures the pixels.
 */
#include "preview_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "paths.h"
#include "pde.h"
#include "store/ticket_access.h"
#include "support/core_panel.h"
#include "support/private_machine.h"
#include "cf_ref.h"

namespace previewtest {

namespace {

std::string Root() { return tessaro::testsupport::PrivateMachineEnvironment::Current()->root(); }

// The core's strings table "Core" of the panel's bundle holds the N-up texts.
void MakeBundle() {
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Preview";
  bundle.factory = "5B0F2C0E-7A61-4D7B-9C3E-1F2A3B4C5D6E";
  std::string strings = "<dict>";
  // Each count gives one entry, so 4 yields the key icon4in1 with the text "4 pages per sheet".
  for (int n : {2, 4, 6, 9, 16})
    strings += "<key>icon" + std::to_string(n) + "in1</key><string>" + std::to_string(n) + " pages per sheet</string>";
  bundle.files = {{"English.lproj/Core.strings", tessaro::testsupport::PlistDocument(strings + "</dict>")}};
  tessaro::testsupport::UseBundleWithCore(bundle, Root(), "Preview");
}

// Every test program runs with its own HOME, TESSARO_SYSROOT and TMPDIR; the
// package links to the real pictures and icons.
const ::testing::Environment *const kMachine = tessaro::testsupport::RegisterPrivateMachine(
    {.name = "preview-test", .modelSource = PREVIEW_MODEL_DIR, .linkFromModel = {"Pict", "Icons"}, .makePackage = true},
    [](tessaro::testsupport::PrivateMachine &) { MakeBundle(); });

// The status of GetTicket is dropped. The result starts as null, so a look-up that fills in
// nothing yields null.
PMTicketRef Ticket(PMPrintSession session, CFStringRef name) {
  PMTicketRef ticket = nullptr;
  GetTicket(session, name, &ticket);
  return ticket;
}

// Strips the folder only where the path starts with it: with the folder /a/pv_tif/, the path
// /a/pv_tif/x.tif gives x.tif, but /b/x.tif gives <elsewhere>/b/x.tif. A file from the wrong
// folder therefore can't pass for the expected one.
std::string Relative(CFStringRef path, const std::string &folder) {
  std::string p = Shown(path);
  return p.rfind(folder, 0) == 0 ? p.substr(folder.size()) : "<elsewhere>" + p;
}

}  // namespace

std::string DataDir() { return PREVIEW_TEST_DATA_DIR; }
std::string ModelDir() { return PREVIEW_MODEL_DIR; }
std::string PrivateRoot() { return Root(); }
std::string PictFolder() { return TessaroModelPackagePath() + "/Pict"; }
std::string IconFolder() { return TessaroModelPackagePath() + "/Icons"; }
void LinkPictures(const std::string &target) { tessaro::testsupport::PrivateMachine::Link(PictFolder(), target); }
void LinkIcons(const std::string &target) { tessaro::testsupport::PrivateMachine::Link(IconFolder(), target); }

// A null ppdName creates the session with a null PPD path. The checks are EXPECT, because a fatal
// ASSERT can't be used in a constructor, so the later steps still run after a failed one.
Frame::Frame(const char *ppdName, bool withPicture) {
  CFStringRef path = nullptr;
  if (ppdName) {
    std::string p = DataDir() + "/" + ppdName;
    path = CFStringCreateWithCString(kCFAllocatorDefault, p.c_str(), kCFStringEncodingUTF8);
  }
  EXPECT_EQ(PMSessionCreateForQueue(CFSTR("Office"), path, nullptr, &session_), 0);
  if (path) CFRelease(path);

  // A Rect is ordered top, left, bottom, right, so the window spans 100 to 500 down and 100 to 420
  // across.
  Rect bounds = {100, 100, short(100 + kWindowHeight), short(100 + kWindowWidth)};
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window_), 0);
  ControlRef root = nullptr;
  GetRootControl(window_, &root);
  // Creates a control with the core's signature and the given id, but neither embeds nor records
  // it. That lets the same helper make the control that has to stay outside the group.
  auto make = [&](OSType kind, SInt32 id, short top, short left, short bottom, short right) {
    Rect r = {top, left, bottom, right};
    ControlRef control = nullptr;
    EXPECT_EQ(TessaroCreateControl(window_, kind, &r, &control), 0);
    ControlID cid = {kPDECoreControlSignature, id};
    SetControlID(control, &cid);
    return control;
  };
  ControlRef group = make('grpb', 2000, 10, 10, 390, 310);
  if (root) EmbedControl(group, root);
  controls_[2000] = group;
  // Embeds the control in the group and records it by id. Ids must differ here, since a repeated
  // one would replace the earlier entry in the map.
  auto sub = [&](OSType kind, SInt32 id, short top, short left, short bottom, short right) {
    ControlRef control = make(kind, id, top, left, bottom, right);
    EmbedControl(control, group);
    controls_[id] = control;
  };
  // Without the picture, control(2100) returns null, so Render needs a frame made with it.
  if (withPicture)
    sub('pict', 2100, kPictureTop, kPictureLeft, kPictureTop + kPictureSize, kPictureLeft + kPictureSize);
  sub('stxt', 2201, 190, 15, 222, 305);
  sub('parr', 2203, 224, 150, 232, 166);
  sub('stxt', 2202, 234, 15, 266, 305);
  sub('stxt', 2204, 270, 15, 286, 140);
  sub('stxt', 2205, 270, 150, 286, 305);
  // The icons are 32 wide at a step of 36, leaving gaps of 4: slot 0 spans 15 to 47 and slot 7,
  // with id 2218, spans 267 to 299, still inside the group's right edge at 310.
  for (int i = 0; i < 8; ++i) sub('icon', 2211 + i, 300, short(15 + 36 * i), 332, short(47 + 36 * i));
  // Outside the group, with an id of the table: never bound.
  outside_ = make('icon', 2218, 340, 15, 372, 47);

  context_ = PDECoreCreateContext(CFSTR("Preview"), nullptr);
  EXPECT_NE(context_, nullptr);
  if (context_) {
    // The session is set in both the context and its store. The group is entered as the paper
    // view's control and the context is marked initialized directly, while the view record itself
    // is left to Initialize.
    context_->session = session_;
    PDECoreStoreContextSetSession(context_->store, session_);
    context_->coreControls[kCoreCtlPaperView] = group;
    context_->initialized = true;
  }
}

// The context goes first because it refers to both the group and the session. Disposing of the
// window also disposes of its controls, so the references in controls_ need no release of their
// own.
Frame::~Frame() {
  ReleaseContext();
  if (window_) DisposeWindow(window_);
  if (session_) PMRelease(session_);
}

// Clearing the pointer lets a test release the context early without the destructor releasing it
// again.
void Frame::ReleaseContext() {
  if (context_) PDECoreReleaseContext(context_);
  context_ = nullptr;
}

ControlRef Frame::control(SInt32 id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// The id is taken from the view's own table. The slot counts from the first icon entry and must
// stay within the icon entries, as it indexes the table directly.
ControlRef Frame::icon(int slot) const { return control(kPaperViewControlTable[kPaperViewCtlIconFirst + slot].controlID); }

void Frame::Set(const char *keyword, const char *choice) const {
  CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, keyword, kCFStringEncodingUTF8);
  CFStringRef value = CFStringCreateWithCString(kCFAllocatorDefault, choice, kCFStringEncodingUTF8);
  // Adds the keyword or replaces its present choice. The two releases below balance the Create
  // calls, leaving the entry to the dictionary.
  CFDictionarySetValue(GetPPDDict(session_), key, value);
  CFRelease(key);
  CFRelease(value);
}

void Frame::SetOrientation(SInt32 orientation) const {
  ASSERT_EQ(PMTicketSetSInt32(Ticket(session_, kPDEPageFormatTicketName), nullptr, kPMOrientationKey, orientation), 0);
}

void Frame::SetNup(SInt32 rows, SInt32 columns, SInt32 direction) const {
  PMTicketRef settings = Ticket(session_, kPDEPrintSettingsTicketName);
  // N-up is on when the product exceeds 1: 2 by 1 turns it on, 1 by 1 turns it off. Rows, columns
  // and direction are written either way.
  PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, rows * columns > 1);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, rows);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutColumnsKey, columns);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutDirectionKey, direction);
}

void Frame::SetBorder(SInt32 type) const {
  PMTicketRef settings = Ticket(session_, kPDEPrintSettingsTicketName);
  // Type 0 only clears the switch, so a border type set earlier stays in the ticket.
  PMTicketSetBoolean(settings, nullptr, kPMBorderKey, type != 0);
  if (type != 0) PMTicketSetSInt32(settings, nullptr, kPMBorderTypeKey, type);
}

void Frame::SetCopies(SInt32 copies) const {
  PMTicketSetSInt32(Ticket(session_, kPDEPrintSettingsTicketName), nullptr, kPMCopiesKey, copies);
}

// A failed ASSERT leaves only this method; the calling test goes on unless it checks for the
// failure itself.
void Frame::Initialize() const { ASSERT_EQ(PaperViewInitializeArgument(view(), session_), 0); }

void Frame::Refresh() const {
  // The icon view is updated only if the paper view's update succeeded.
  ASSERT_EQ(PaperViewUpdate(view()), 0);
  ASSERT_EQ(IconViewUpdate(view()), 0);
}

std::string Frame::LayerFile(int layer) const {
  CFURLRef url = view()->layerURLs[layer];
  if (!url) return "";
  // The URL belongs to the view and isn't released, but the copied path is owned here and must be
  // released after Relative has read it.
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  std::string result = Relative(path, PictFolder() + "/pv_tif/");
  if (path) CFRelease(path);
  return result;
}

// Tests the image apart from the URL, so a layer that has a file but no loaded image can be told
// from a loaded one.
bool Frame::LayerLoaded(int layer) const { return view()->layerImages[layer] != nullptr; }

std::string Frame::IconFile(int slot) const {
  ControlButtonContentInfo content = {};
  if (GetControlData(icon(slot), 0, kControlIconContentTag, sizeof content, &content, nullptr) != 0) return "";
  // Content of another kind, or an empty icon reference, counts as no file, just like a failed
  // query.
  if (content.contentType != kControlContentIconRef || !content.u.iconRef) return "";
  std::string path = TessaroIconRefGetPath(content.u.iconRef);
  const std::string folder = IconFolder() + "/pv/";
  return path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : "<elsewhere>" + path;
}

CGImageRef Frame::Render() const {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context =
      CGBitmapContextCreate(nullptr, kWindowWidth, kWindowHeight, 8, 0, space, kCGImageAlphaPremultipliedLast);
  // The bitmap context keeps its own reference to the colour space, so this one can be dropped at
  // once.
  CGColorSpaceRelease(space);
  EventRef event = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event);
  ControlRef picture = control(2100);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof picture, &picture);
  // The parameter carries the context reference itself, not pixels, and uses the same constant for
  // its name and its type. The context must therefore outlive the send, which returns only after
  // the handlers have run.
  SetEventParameter(event, kPaperViewDrawContextParam, kPaperViewDrawContextParam, sizeof context, &context);
  SendEventToEventTarget(event, GetControlEventTarget(picture));
  ReleaseEvent(event);
  CGImageRef image = CGBitmapContextCreateImage(context);
  CGContextRelease(context);
  return image;
}

// Shifts picture coordinates to window ones: (0, 0) reads window pixel (40, 30). Values from 0 to
// 149 stay inside the picture.
UInt32 PicturePixel(CGImageRef window, int x, int y) {
  return TessaroImageGetPixel(window, size_t(kPictureLeft + x), size_t(kPictureTop + y));
}

}  // namespace previewtest
