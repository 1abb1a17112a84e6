// Tab controls: the tabs' names and enabled flags, and their data tags.
#include <cstring>

#include "carbon_internal.h"
#include "cf_ref.h"

namespace tcarbon {

// Keeps a tab control's list of names and enabled flags as long as its maximum says, and serves
// the data tags that read and write it. Creation sets the range first, lets ResizeTabs make the
// entries, then fills them in. Tabs count from 1 for callers and from 0 in the vector. Each entry
// owns its name, so removing one releases the string.
void DisposeTabs(Control *c) {
  for (Tab &t : c->tabs)
    if (t.name) CFRelease(t.name);
  c->tabs.clear();
}

// The maximum is the number of tabs, and a negative one counts as zero. Surplus tabs go from the
// end; added ones start enabled with an empty name of their own.
void ResizeTabs(Control *c) {
  if (c->kind != kControlKindTabs) return;
  size_t n = c->maximum > 0 ? size_t(c->maximum) : 0;
  while (c->tabs.size() > n) {
    if (c->tabs.back().name) CFRelease(c->tabs.back().name);
    c->tabs.pop_back();
  }
  while (c->tabs.size() < n) c->tabs.push_back(Tab{CFStringCreateCopy(nullptr, CFSTR("")), true});
}

std::vector<std::string> TabNames(Control *c) {
  std::vector<std::string> names;
  for (const Tab &t : c->tabs) names.push_back(tessaro::ToUTF8(t.name));
  return names;
}

// A number outside 1 to the tab count reads as disabled.
bool TabEnabled(Control *c, SInt32 tab) {
  return tab >= 1 && size_t(tab) <= c->tabs.size() && c->tabs[size_t(tab - 1)].enabled;
}

namespace {
// The pointer goes into the vector, so it must not be kept across a ResizeTabs.
Tab *TabOf(Control *c, ControlPartCode part) {
  if (part < 1 || size_t(part) > c->tabs.size()) return nullptr;
  return &c->tabs[size_t(part - 1)];
}
}  // namespace

// The result tells whether the tag was handled here; false leaves *err untouched. A bad part is
// reported before a bad size.
bool SetTabData(Control *c, ControlPartCode part, ResType tag, Size size, const void *data, OSErr *err) {
  if (c->kind != kControlKindTabs) return false;
  switch (tag) {
    case kControlTabInfoTag: {
      Tab *t = TabOf(c, part);
      if (!t) *err = errInvalidPartCode;
      else if (size != Size(sizeof(ControlTabInfoRecV1))) *err = paramErr;
      else {
        ControlTabInfoRecV1 info;
        std::memcpy(&info, data, sizeof info);
        if (info.version != kControlTabInfoVersionOne) {
          *err = paramErr;
          return true;
        }
        Replace(&t->name, info.name ? info.name : CFSTR(""));
        c->draws++;
        *err = noErr;
      }
      return true;
    }
    case kControlTabEnabledFlagTag: {
      Tab *t = TabOf(c, part);
      if (!t) *err = errInvalidPartCode;
      else if (size != Size(sizeof(Boolean))) *err = paramErr;
      else {
        Boolean on;
        std::memcpy(&on, data, sizeof on);
        t->enabled = on;
        c->draws++;
        *err = noErr;
      }
      return true;
    }
    case kControlTabContentRectTag:
      *err = errDataNotSupported;  // read only
      return true;
    default:
      return false;
  }
}

bool GetTabData(Control *c, ControlPartCode part, ResType tag, Size bufferSize, void *buffer, Size *actual,
                OSErr *err) {
  if (c->kind != kControlKindTabs) return false;
  // The size is reported before the buffer is looked at, so a null buffer serves as a size query
  // and a short one gets paramErr but still learns the size.
  auto out = [&](const void *v, Size n) {
    if (actual) *actual = n;
    if (!buffer) return OSErr(noErr);
    if (bufferSize < n) return OSErr(paramErr);
    std::memcpy(buffer, v, size_t(n));
    return OSErr(noErr);
  };
  switch (tag) {
    case kControlTabInfoTag: {
      Tab *t = TabOf(c, part);
      if (!t) {
        *err = errInvalidPartCode;
        return true;
      }
      ControlTabInfoRecV1 info{kControlTabInfoVersionOne, 0, nullptr};
      // The name is copied only when the record will reach the caller, who then has to release it.
      // Copying for a size query would leak the string.
      if (buffer && bufferSize >= Size(sizeof info)) info.name = CopyOrEmpty(t->name);
      *err = out(&info, sizeof info);
      return true;
    }
    case kControlTabEnabledFlagTag: {
      Tab *t = TabOf(c, part);
      if (!t) {
        *err = errInvalidPartCode;
        return true;
      }
      Boolean on = t->enabled;
      *err = out(&on, sizeof on);
      return true;
    }
    case kControlTabContentRectTag: {
      // Below the tab strip, inside the frame.
      Rect r = c->bounds;
      // Bounds of top 10, left 10, bottom 200, right 300 give 40, 16, 194, 294.
      r.top = SInt16(r.top + 30);
      r.left = SInt16(r.left + 6);
      r.right = SInt16(r.right - 6);
      r.bottom = SInt16(r.bottom - 6);
      *err = out(&r, sizeof r);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tcarbon

using namespace tcarbon;

OSStatus CreateTabsControl(WindowRef window, const Rect *bounds, ControlTabSize, ControlTabDirection,
                           UInt16 numTabs, const ControlTabEntry *tabs, ControlRef *out) {
  // Checked before anything is created, so this failure leaves no control behind.
  if (numTabs && !tabs) return paramErr;
  OSStatus err = TessaroCreateControl(window, kControlKindTabs, bounds, out);
  if (err != noErr) return err;
  Control *c = C(*out);
  c->minimum = numTabs ? 1 : 0;
  c->maximum = numTabs;
  c->value = numTabs ? 1 : 0;
  // Has to follow the maximum, since the loop below indexes the entries made here.
  ResizeTabs(c);
  for (UInt16 i = 0; i < numTabs; ++i) {
    Replace(&c->tabs[i].name, tabs[i].name ? tabs[i].name : CFSTR(""));
    c->tabs[i].enabled = tabs[i].enabled;
  }
  return noErr;
}

// The UPP is the plain procedure pointer, so disposing of it has nothing to free.
ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr p) { return p; }
void DisposeControlUserPaneDrawUPP(ControlUserPaneDrawUPP) {}
