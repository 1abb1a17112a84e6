// A private machine for the preview's tests: HOME, TESSARO_SYSROOT and TMPDIR
// in a fresh temporary folder whose model package links to the real pictures
// and icons; a panel bundle with the core's strings; and a core frame with
// the paper-view group bound to a context, as the core makes it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/pde_core.h"
#include "graphics.h"
#include "preview/paper_view.h"
#include "support/cf_text.h"

namespace previewtest {

std::string DataDir();      // pdekit/preview/tests/data
std::string ModelDir();     // model/V380 of the source tree
std::string PrivateRoot();  // the temporary folder of this run
std::string PictFolder();   // <sysroot>/.../V380/Pict
std::string IconFolder();   // <sysroot>/.../V380/Icons

// Points the package's Pict (or Icons) folder at another folder; an empty
// target removes it.
void LinkPictures(const std::string &target);
void LinkIcons(const std::string &target);

using tessaro::testsupport::Shown;

// Geometry of the picture control: 150 x 150 pixels, as the pictures, so
// a picture pixel is a window pixel.
constexpr short kPictureTop = 30;
constexpr short kPictureLeft = 40;
constexpr short kPictureSize = 150;
constexpr short kWindowWidth = 320;
constexpr short kWindowHeight = 400;

// A context of the core on a session of a fixture PPD, with a window holding
// the paper-view group and its controls, as the core frame has them.
class Frame {
 public:
  explicit Frame(const char *ppdName = "preview.ppd", bool withPicture = true);
  ~Frame();
  Frame(const Frame &) = delete;
  Frame &operator=(const Frame &) = delete;

  PMPrintSession session() const { return session_; }
  PDECoreContext *context() const { return context_; }
  PaperView *view() const { return PaperViewOfContext(context_); }
  WindowRef window() const { return window_; }
  // The frame's controls by id (the group 2000 and its sub-controls), and a
  // control outside the group that carries a preview id.
  ControlRef control(SInt32 id) const;
  ControlRef outside() const { return outside_; }
  ControlRef icon(int slot) const;

  // Ticket state.
  void Set(const char *keyword, const char *choice) const;
  void SetOrientation(SInt32 orientation) const;
  void SetNup(SInt32 rows, SInt32 columns, SInt32 direction = 1) const;
  void SetBorder(SInt32 type) const;  // 0: off
  void SetCopies(SInt32 copies) const;

  // Initializes the record and refreshes it (both views).
  void Initialize() const;
  void Refresh() const;

  // The layer's file relative to Pict/pv_tif/ ("" without a file).
  std::string LayerFile(int layer) const;
  bool LayerLoaded(int layer) const;
  // The file of the icon control's content relative to Icons/pv/ ("" without).
  std::string IconFile(int slot) const;

  // Sends the draw event to the picture with a context of the window's port
  // and returns the window's pixels as an image (caller releases).
  CGImageRef Render() const;
  // The context is released and the window disposed of by the destructor;
  // this releases the context early (PDECoreReleaseContext).
  void ReleaseContext();

 private:
  PMPrintSession session_ = nullptr;
  PDECoreContext *context_ = nullptr;
  WindowRef window_ = nullptr;
  std::map<SInt32, ControlRef> controls_;
  ControlRef outside_ = nullptr;
};

// The pixel of the picture at (x, y), top-left origin, as 0xRRGGBBAA.
UInt32 PicturePixel(CGImageRef window, int x, int y);

}  // namespace previewtest
