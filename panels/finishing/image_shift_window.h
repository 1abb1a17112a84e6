// The image-shift dialog's window side for its three variants: the slots
// of the DialogCallbackTable that run while the window is open, and the
// tables themselves (the data side is image_shift_settings.h).
//
// Include as "image_shift_window.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_IMAGE_SHIFT_WINDOW_H
#define PANELS_FINISHING_IMAGE_SHIFT_WINDOW_H

#include "carbon.h"
#include "cf.h"
#include "dialogs/core_dialog.h"

#ifdef __cplusplus
extern "C" {
#endif

#define IMAGE_SHIFT_WINDOW_SLOTS(V)                                                                        \
  OSStatus ImageShift##V##DlgOpen(void *data, WindowRef window, SInt32 arg);                               \
  OSStatus ImageShift##V##DlgClose(void *data, WindowRef window);                                          \
  /* (data, WindowRef, ignored): the status of the loaded-rule passes */                                   \
  OSStatus ImageShift##V##DlgUpdate(void *data, ...);                                                      \
  OSStatus ImageShift##V##DlgOnOK(void *data, WindowRef window);                                           \
  void ImageShift##V##DlgReset(void *data, WindowRef window);                                              \
  OSStatus ImageShift##V##DlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values,    \
                                        SInt32 mode);                                                      \
  const DialogCallbackTable *ImageShift##V##DlgQueryInterface(void);

IMAGE_SHIFT_WINDOW_SLOTS(1M)
IMAGE_SHIFT_WINDOW_SLOTS(2M)
IMAGE_SHIFT_WINDOW_SLOTS(3M)
#undef IMAGE_SHIFT_WINDOW_SLOTS

#ifdef __cplusplus
}
#endif

#endif
