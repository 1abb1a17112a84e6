// Nib files: XML property lists describing windows, their controls and
// menus. The whole file is checked when the reference is created: an unknown
// key, a value of the wrong type or a malformed entry refuses the file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "carbon_internal.h"
#include "cf_ref.h"

// Turns a property list on disk into a reference that can create windows and menus by name.
// Loading reads the bytes, parses them and runs Checker over the whole tree, and the tree is kept
// as root only if that succeeds. The builders later walk the same tree, casting values and
// ignoring the results of FourCC and RectOf, because Checker has already proved the types and the
// required keys. A key that a builder reads therefore has to be checked there too. Values read
// from the tree are borrowed from root, so they last only until DisposeNibReference.
struct OpaqueIBNibRef {
  CFDictionaryRef root = nullptr;  // retained
  std::string path;
};

namespace {


// These tests answer false for null, so an absent key can be passed straight in. The null test has
// to come first, since CFGetTypeID must not be given a null reference.
bool IsDict(CFTypeRef v) { return v && CFGetTypeID(v) == CFDictionaryGetTypeID(); }
bool IsArray(CFTypeRef v) { return v && CFGetTypeID(v) == CFArrayGetTypeID(); }
bool IsString(CFTypeRef v) { return v && CFGetTypeID(v) == CFStringGetTypeID(); }
bool IsNumber(CFTypeRef v) { return v && CFGetTypeID(v) == CFNumberGetTypeID(); }
bool IsBool(CFTypeRef v) { return v && CFGetTypeID(v) == CFBooleanGetTypeID(); }

// Looks up a C string key through a temporary CFString, which is released again here. The result
// follows the Core Foundation Get rule: it belongs to the dictionary, must not be released by the
// caller, and is null when the key is absent.
CFTypeRef Get(CFDictionaryRef d, const char *key) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFTypeRef v = CFDictionaryGetValue(d, k);
  CFRelease(k);
  return v;
}

// Converts a string of exactly four characters to an OSType. When it returns false, *out is left
// as it was, so callers can set a default first and let a valid value overwrite it.
bool FourCC(CFTypeRef v, OSType *out) {
  if (!IsString(v)) return false;
  char buf[8];
  // Mac Roman uses one byte per character, so the byte count below is also the character count.
  // The buffer holds seven characters and the terminator; a longer string, or one with characters
  // outside Mac Roman, fails here.
  if (!CFStringGetCString(static_cast<CFStringRef>(v), buf, sizeof buf, kCFStringEncodingMacRoman))
    return false;
  if (std::strlen(buf) != 4) return false;
  *out = TESSARO_FOURCC(buf[0], buf[1], buf[2], buf[3]);
  return true;
}

// Null and non-numbers return false without touching *out. CFNumberGetValue also returns false
// when the conversion loses information, so 1.5 or a number beyond 32 bits is refused instead of
// being rounded or cut.
bool Int(CFTypeRef v, SInt32 *out) {
  if (!IsNumber(v)) return false;
  return CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, out);
}

// Reads [top, left, bottom, right]. For example, [10, 20, 110, 220] gives a rectangle 100 high and
// 200 wide.
bool RectOf(CFTypeRef v, Rect *out) {
  if (!IsArray(v) || CFArrayGetCount(static_cast<CFArrayRef>(v)) != 4) return false;
  SInt32 n[4];
  for (CFIndex i = 0; i < 4; ++i)
    if (!Int(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(v), i), &n[i])) return false;
  // Rect has 16-bit fields, so the range is tested before the narrowing casts; without this 40000
  // would wrap to a negative coordinate.
  for (SInt32 x : n)
    if (x < -32768 || x > 32767) return false;
  *out = Rect{SInt16(n[0]), SInt16(n[1]), SInt16(n[2]), SInt16(n[3])};
  // Equal edges are accepted, so an empty rectangle passes, but a reversed one is refused. By now
  // *out has been written, even if the answer is false.
  return out->bottom >= out->top && out->right >= out->left;
}

// Validates one parsed tree from Root downwards. Each method returns false at the first problem
// and its callers pass that straight up, so one message describes the refusal. The where argument
// grows on the way down, as in: window "Main" > control 2 > control 1, with positions counted from
// 1.
struct Checker {
  std::string path;
  std::string error;
  // Borrowed from the tree being checked. It is null until Root has set it and stays null if the
  // file has no "Menus".
  CFDictionaryRef menus = nullptr;

  // Returns false so that a caller can report and leave in one statement. Only the first message
  // is kept.
  bool Fail(const std::string &where, const std::string &what) {
    if (error.empty()) error = path + ": " + where + ": " + what;
    return false;
  }

  // Refuses any key outside the allowed set, which catches misspelled optional keys that would
  // otherwise be silently ignored. A key added to a builder must be added to the matching set
  // here, or files using it won't load.
  bool Keys(CFDictionaryRef d, const std::set<std::string> &allowed, const std::string &where) {
    CFIndex n = CFDictionaryGetCount(d);
    std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    for (const void *k : keys) {
      if (!IsString(k)) return Fail(where, "key that is not a string");
      std::string name = tessaro::ToUTF8(static_cast<CFStringRef>(k));
      if (!allowed.count(name)) return Fail(where, "unknown key \"" + name + "\"");
    }
    return true;
  }

  // An absent key passes unless it is required; a present one must satisfy the test. Code that
  // casts a value relies on this having run on that key first.
  bool Type(CFDictionaryRef d, const char *key, bool (*test)(CFTypeRef), const char *type,
            const std::string &where, bool required = false) {
    CFTypeRef v = Get(d, key);
    if (!v) return required ? Fail(where, std::string("missing \"") + key + "\"") : true;
    if (!test(v)) return Fail(where, std::string("\"") + key + "\" is not " + type);
    return true;
  }

  bool MenuItem(CFTypeRef item, const std::string &where) {
    // A plain string is shorthand for an enabled item with that title and no command; BuildMenu
    // treats it the same way.
    if (IsString(item)) return true;
    if (!IsDict(item)) return Fail(where, "item is neither a string nor a dict");
    auto d = static_cast<CFDictionaryRef>(item);
    if (!Keys(d, {"Title", "Command", "Enabled", "Hidden", "Separator"}, where)) return false;
    // Only receives the converted code so that FourCC can be used as a test; the value itself is
    // thrown away.
    OSType cc;
    if (Get(d, "Command") && !FourCC(Get(d, "Command"), &cc))
      return Fail(where, "\"Command\" is not four characters");
    return Type(d, "Title", IsString, "a string", where) &&
           Type(d, "Enabled", IsBool, "a Boolean", where) &&
           Type(d, "Hidden", IsBool, "a Boolean", where) &&
           Type(d, "Separator", IsBool, "a Boolean", where);
  }

  bool Menu(CFTypeRef v, const std::string &where) {
    if (!IsDict(v)) return Fail(where, "menu is not a dict");
    auto d = static_cast<CFDictionaryRef>(v);
    if (!Keys(d, {"Title", "Items"}, where)) return false;
    // "Items" is required although it may be an empty array, so the cast and the loop below never
    // meet a null.
    if (!Type(d, "Title", IsString, "a string", where) ||
        !Type(d, "Items", IsArray, "an array", where, true))
      return false;
    auto items = static_cast<CFArrayRef>(Get(d, "Items"));
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i)
      if (!MenuItem(CFArrayGetValueAtIndex(items, i), where + " item " + std::to_string(i + 1)))
        return false;
    return true;
  }

  // Checks one control and, through "Controls", everything nested in it. Only "Kind" and "Bounds"
  // are required. Type checks come before the blocks that cast the same values.
  bool Control(CFTypeRef v, const std::string &where) {
    if (!IsDict(v)) return Fail(where, "control is not a dict");
    auto d = static_cast<CFDictionaryRef>(v);
    if (!Keys(d, {"Kind", "Signature", "ID", "Bounds", "Title", "Text", "Value", "Minimum",
                  "Maximum", "Command", "Enabled", "Visible", "Password", "DefaultButton",
                  "CancelButton", "Menu", "HelpText", "Controls", "Columns", "Tabs"},
              where))
      return false;
    OSType cc;
    if (!FourCC(Get(d, "Kind"), &cc)) return Fail(where, "\"Kind\" missing or not four characters");
    if (Get(d, "Signature") && !FourCC(Get(d, "Signature"), &cc))
      return Fail(where, "\"Signature\" is not four characters");
    if (Get(d, "Command") && !FourCC(Get(d, "Command"), &cc))
      return Fail(where, "\"Command\" is not four characters");
    Rect r;
    if (!RectOf(Get(d, "Bounds"), &r))
      return Fail(where, "\"Bounds\" missing or not [top, left, bottom, right]");
    for (const char *k : {"ID", "Value", "Minimum", "Maximum"}) {
      SInt32 n;
      if (Get(d, k) && !Int(Get(d, k), &n)) return Fail(where, std::string("\"") + k + "\" is not an integer");
    }
    for (const char *k : {"Title", "Text", "Menu", "HelpText"})
      if (!Type(d, k, IsString, "a string", where)) return false;
    for (const char *k : {"Enabled", "Visible", "Password", "DefaultButton", "CancelButton"})
      if (!Type(d, k, IsBool, "a Boolean", where)) return false;
    // The menu is referred to by name, and the name must exist in the same file. With no "Menus"
    // section, any "Menu" key is refused. BuildControl depends on this, as it uses the looked-up
    // menu without testing it.
    if (CFTypeRef m = Get(d, "Menu")) {
      if (!menus || !CFDictionaryGetValue(menus, m))
        return Fail(where, "menu \"" + tessaro::ToUTF8(static_cast<CFStringRef>(m)) + "\" is not in \"Menus\"");
    }
    if (!Type(d, "Tabs", IsArray, "an array", where)) return false;
    if (CFTypeRef tabs = Get(d, "Tabs")) {
      // Tab names are written with a tab-specific data tag when the control is built, so they are
      // accepted only on the kind that has tabs.
      if (!OfKind(d, kControlKindTabs)) return Fail(where, "\"Tabs\" on a control that is not 'tabs'");
      auto a = static_cast<CFArrayRef>(tabs);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
        if (!IsString(CFArrayGetValueAtIndex(a, i))) return Fail(where, "a tab name is not a string");
    }
    if (!Type(d, "Columns", IsArray, "an array", where)) return false;
    if (CFTypeRef cols = Get(d, "Columns")) {
      if (!OfKind(d, kControlKindDataBrowser)) return Fail(where, "\"Columns\" on a control that is not 'datb'");
      auto a = static_cast<CFArrayRef>(cols);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
        if (!Column(CFArrayGetValueAtIndex(a, i), where + " > column " + std::to_string(i + 1))) return false;
    }
    if (!Type(d, "Controls", IsArray, "an array", where)) return false;
    // Nested controls obey the same rules as top-level ones, at any depth.
    if (CFTypeRef kids = Get(d, "Controls")) {
      auto a = static_cast<CFArrayRef>(kids);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
        if (!Control(CFArrayGetValueAtIndex(a, i), where + " > control " + std::to_string(i + 1)))
          return false;
    }
    return true;
  }

  // Compares the control's "Kind" with a code. A missing or malformed kind counts as no match.
  static bool OfKind(CFDictionaryRef d, OSType kind) {
    OSType k = 0;
    return FourCC(Get(d, "Kind"), &k) && k == kind;
  }

  // A data browser column: "Property" four characters (required), "Type"
  // four characters (default 'text'), "Title" string, "Width" integer,
  // "Disclosure" Boolean (the column with the disclosure triangles).
  bool Column(CFTypeRef v, const std::string &where) {
    if (!IsDict(v)) return Fail(where, "column is not a dict");
    auto d = static_cast<CFDictionaryRef>(v);
    if (!Keys(d, {"Property", "Type", "Title", "Width", "Disclosure"}, where)) return false;
    OSType cc;
    // The property is required because BuildControl uses it to address the column after adding it,
    // when setting the width and the disclosure column.
    if (!FourCC(Get(d, "Property"), &cc)) return Fail(where, "\"Property\" missing or not four characters");
    if (Get(d, "Type") && !FourCC(Get(d, "Type"), &cc)) return Fail(where, "\"Type\" is not four characters");
    SInt32 n;
    if (Get(d, "Width") && !Int(Get(d, "Width"), &n)) return Fail(where, "\"Width\" is not an integer");
    return Type(d, "Title", IsString, "a string", where) && Type(d, "Disclosure", IsBool, "a Boolean", where);
  }

  bool Window(CFTypeRef v, const std::string &where) {
    if (!IsDict(v)) return Fail(where, "window is not a dict");
    auto d = static_cast<CFDictionaryRef>(v);
    if (!Keys(d, {"Bounds", "Title", "Class", "Controls"}, where)) return false;
    Rect r;
    if (!RectOf(Get(d, "Bounds"), &r)) return Fail(where, "\"Bounds\" missing or not [top, left, bottom, right]");
    if (!Type(d, "Title", IsString, "a string", where) || !Type(d, "Class", IsString, "a string", where) ||
        !Type(d, "Controls", IsArray, "an array", where))
      return false;
    if (CFTypeRef c = Get(d, "Class")) {
      // These names must stay in step with ClassOf. A name added only here would load without
      // complaint and then open as a document window.
      static const std::set<std::string> classes = {"document", "movable-modal", "modal", "alert",
                                                    "movable-alert", "floating", "utility", "sheet",
                                                    "plain"};
      if (!classes.count(tessaro::ToUTF8(static_cast<CFStringRef>(c)))) return Fail(where, "unknown \"Class\"");
    }
    if (CFTypeRef kids = Get(d, "Controls")) {
      auto a = static_cast<CFArrayRef>(kids);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
        if (!Control(CFArrayGetValueAtIndex(a, i), where + " > control " + std::to_string(i + 1)))
          return false;
    }
    return true;
  }

  // Entry point of the check. Both sections are optional, so an empty dict is a valid file.
  bool Root(CFTypeRef v) {
    if (!IsDict(v)) return Fail("root", "not a dict");
    auto d = static_cast<CFDictionaryRef>(v);
    if (!Keys(d, {"Windows", "Menus"}, "root")) return false;
    if (!Type(d, "Windows", IsDict, "a dict", "root") || !Type(d, "Menus", IsDict, "a dict", "root"))
      return false;
    // Menus are stored and checked before any window, because Control looks up menu names in this
    // field. With the order reversed, each control with a "Menu" would be refused.
    menus = static_cast<CFDictionaryRef>(Get(d, "Menus"));
    if (menus) {
      CFIndex n = CFDictionaryGetCount(menus);
      std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
      CFDictionaryGetKeysAndValues(menus, keys.data(), values.data());
      for (CFIndex i = 0; i < n; ++i)
        if (!Menu(values[size_t(i)], "menu \"" + tessaro::ToUTF8(static_cast<CFStringRef>(keys[size_t(i)])) + "\""))
          return false;
    }
    // The order of windows in a dictionary is not defined, so with several faulty windows it is
    // not fixed which one gets reported.
    if (auto windows = static_cast<CFDictionaryRef>(Get(d, "Windows"))) {
      CFIndex n = CFDictionaryGetCount(windows);
      std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
      CFDictionaryGetKeysAndValues(windows, keys.data(), values.data());
      for (CFIndex i = 0; i < n; ++i)
        if (!Window(values[size_t(i)], "window \"" + tessaro::ToUTF8(static_cast<CFStringRef>(keys[size_t(i)])) + "\""))
          return false;
    }
    return true;
  }
};

// Returns the fallback when the key is absent or not a Boolean, which lets each call state its own
// default, such as true for "Enabled" and false for "Hidden".
bool Bool(CFDictionaryRef d, const char *key, bool fallback) {
  CFTypeRef v = Get(d, key);
  return IsBool(v) ? CFBooleanGetValue(static_cast<CFBooleanRef>(v)) : fallback;
}

// Finds a window description by its name in the file. The result is borrowed from the nib; null
// covers a null argument, a file without windows and an unknown name.
CFDictionaryRef WindowDict(IBNibRef nib, CFStringRef name) {
  if (!nib || !name) return nullptr;
  CFTypeRef windows = Get(nib->root, "Windows");
  if (!IsDict(windows)) return nullptr;
  CFTypeRef w = CFDictionaryGetValue(static_cast<CFDictionaryRef>(windows), name);
  return IsDict(w) ? static_cast<CFDictionaryRef>(w) : nullptr;
}

// Creates a new menu that the caller must release. *out is set only on success. The casts rely on
// Menu and MenuItem having accepted this dictionary.
OSStatus BuildMenu(CFDictionaryRef d, MenuRef *out) {
  MenuRef menu = nullptr;
  OSStatus err = CreateNewMenu(0, 0, &menu);
  if (err != noErr) return err;
  if (CFTypeRef t = Get(d, "Title")) SetMenuTitleWithCFString(menu, static_cast<CFStringRef>(t));
  auto items = static_cast<CFArrayRef>(Get(d, "Items"));
  for (CFIndex i = 0; items && i < CFArrayGetCount(items); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(items, i);
    if (IsString(item)) {
      AppendMenuItemTextWithCFString(menu, static_cast<CFStringRef>(item), 0, 0, nullptr);
      continue;
    }
    auto id = static_cast<CFDictionaryRef>(item);
    MenuItemAttributes attrs = 0;
    if (Bool(id, "Separator", false)) attrs |= kMenuItemAttrSeparator;
    if (Bool(id, "Hidden", false)) attrs |= kMenuItemAttrHidden;
    // The attribute means the opposite of the key: an item is enabled unless the file says
    // "Enabled" is false.
    if (!Bool(id, "Enabled", true)) attrs |= kMenuItemAttrDisabled;
    OSType command = 0;
    if (CFTypeRef c = Get(id, "Command")) FourCC(c, &command);
    CFTypeRef title = Get(id, "Title");
    // "Title" is optional in the file, so a separator can be written with nothing but "Separator"
    // set; such an item gets an empty title.
    AppendMenuItemTextWithCFString(menu, IsString(title) ? static_cast<CFStringRef>(title) : CFSTR(""),
                                   attrs, command, nullptr);
  }
  *out = menu;
  return noErr;
}

// Creates one control with its whole subtree. The order matters: range before value, and children
// before the value too. On an error it returns at once and leaves the controls made so far in the
// window; CreateWindowFromNib cleans up by disposing of the window.
OSStatus BuildControl(IBNibRef nib, WindowRef window, ControlRef parent, CFDictionaryRef d) {
  OSType kind = 0;
  FourCC(Get(d, "Kind"), &kind);
  Rect bounds;
  RectOf(Get(d, "Bounds"), &bounds);
  ControlRef c = nullptr;
  OSStatus err = TessaroCreateControl(window, kind, &bounds, &c);
  if (err != noErr) return err;
  // A top-level control comes with a null parent and stays where TessaroCreateControl put it.
  if (parent) EmbedControl(c, parent);
  // Zeros stand for a missing "Signature" or "ID", the same defaults that CollectControls reports.
  ControlID id{0, 0};
  if (CFTypeRef s = Get(d, "Signature")) FourCC(s, &id.signature);
  if (CFTypeRef n = Get(d, "ID")) Int(n, &id.id);
  SetControlID(c, &id);
  if (CFTypeRef t = Get(d, "Title")) SetControlTitleWithCFString(c, static_cast<CFStringRef>(t));
  if (CFTypeRef t = Get(d, "Text")) {
    CFStringRef s = static_cast<CFStringRef>(t);
    SetControlData(c, 0, kControlEditTextCFStringTag, sizeof s, &s);
  }
  if (Bool(d, "Password", false)) tcarbon::C(c)->password = true;
  if (CFTypeRef m = Get(d, "Menu")) {
    auto menus = static_cast<CFDictionaryRef>(Get(nib->root, "Menus"));
    MenuRef menu = nullptr;
    // Each control gets a freshly built menu, even when several name the same entry. The lookup
    // can't miss, since Checker refused names that are not in "Menus".
    if (BuildMenu(static_cast<CFDictionaryRef>(CFDictionaryGetValue(menus, m)), &menu) == noErr) {
      SetControlPopupMenuHandle(c, menu);
      ReleaseMenu(menu);
      if (CountMenuItems(menu) > 0) {
        SetControl32BitMaximum(c, CountMenuItems(menu));
        SetControl32BitMinimum(c, 1);
      }
    }
  }
  SInt32 n;
  // An explicit range comes after the one derived from the menu, so it wins: a menu of five items
  // gives 1 to 5, and a "Maximum" of 3 turns that into 1 to 3. Int returns false for an absent
  // key, which leaves the setting alone.
  if (Int(Get(d, "Maximum"), &n)) SetControl32BitMaximum(c, n);
  if (Int(Get(d, "Minimum"), &n)) SetControl32BitMinimum(c, n);
  if (CFTypeRef cmd = Get(d, "Command")) {
    OSType command = 0;
    FourCC(cmd, &command);
    SetControlCommandID(c, command);
  }
  if (CFTypeRef h = Get(d, "HelpText")) {
    HMHelpContentRec help{};
    help.version = kMacHelpVersion;
    help.content[0].contentType = kHMCFStringContent;
    help.content[0].u.tagCFString = static_cast<CFStringRef>(h);
    // The help record has two content slots; marking the second as empty says there is no extended
    // message.
    help.content[1].contentType = kHMNoContent;
    HMSetControlHelpContent(c, &help);
  }
  if (CFTypeRef kids = Get(d, "Controls")) {
    auto a = static_cast<CFArrayRef>(kids);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      // This control becomes the parent, so nesting in the file turns into embedding in the
      // window. The first failing child stops the whole build.
      err = BuildControl(nib, window, c, static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(a, i)));
      if (err != noErr) return err;
    }
  }
  if (CFTypeRef tabs = Get(d, "Tabs")) {
    auto a = static_cast<CFArrayRef>(tabs);
    SInt32 count = SInt32(CFArrayGetCount(a));
    // The number of tabs replaces any "Minimum" and "Maximum" from the file. Three tabs give the
    // range 1 to 3, and no tabs give 0 to 0.
    SetControl32BitMaximum(c, count);
    SetControl32BitMinimum(c, count ? 1 : 0);
    for (SInt32 i = 0; i < count; ++i) {
      ControlTabInfoRecV1 info{kControlTabInfoVersionOne, 0,
                               static_cast<CFStringRef>(CFArrayGetValueAtIndex(a, i))};
      // Tabs are addressed by part code from 1, while the array counts from 0, so the entry at
      // index 0 goes to part 1.
      SetControlData(c, ControlPartCode(i + 1), kControlTabInfoTag, sizeof info, &info);
    }
    // Selects the first tab as the default; a "Value" in the file is applied further down and
    // overrides it.
    if (count) SetControl32BitValue(c, 1);
  }
  if (CFTypeRef cols = Get(d, "Columns")) {
    auto a = static_cast<CFArrayRef>(cols);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      auto col = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(a, i));
      DataBrowserListViewColumnDesc desc{};
      FourCC(Get(col, "Property"), &desc.propertyDesc.propertyID);
      // Text is the default type. FourCC overwrites it only when the column has a "Type".
      desc.propertyDesc.propertyType = kDataBrowserTextType;
      if (CFTypeRef t = Get(col, "Type")) FourCC(t, &desc.propertyDesc.propertyType);
      desc.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
      desc.headerBtnDesc.titleString = static_cast<CFStringRef>(Get(col, "Title"));
      // Appending keeps the columns in the order of the array. The column has to be added before
      // the width and disclosure calls, which find it by its property.
      err = AddDataBrowserListViewColumn(c, &desc, kDataBrowserListViewAppendColumn);
      if (err != noErr) return err;
      SInt32 width = 0;
      if (Int(Get(col, "Width"), &width))
        SetDataBrowserTableViewNamedColumnWidth(c, desc.propertyDesc.propertyID, UInt16(width));
      if (Bool(col, "Disclosure", false))
        SetDataBrowserListViewDisclosureColumn(c, desc.propertyDesc.propertyID, false);
    }
  }
  // The value last: it is clamped into the range, and a radio group passes
  // it on to its buttons.
  if (Int(Get(d, "Value"), &n)) SetControl32BitValue(c, n);
  // These two are written straight to the control record, and only when the file says false;
  // otherwise the state from creation stands.
  if (!Bool(d, "Enabled", true)) tcarbon::C(c)->enabled = false;
  if (!Bool(d, "Visible", true)) tcarbon::C(c)->visible = false;
  if (Bool(d, "DefaultButton", false)) SetWindowDefaultButton(window, c);
  if (Bool(d, "CancelButton", false)) SetWindowCancelButton(window, c);
  return noErr;
}

// Lists each control before its children, in file order, which is also the order BuildControl
// creates them. No controls are created. The null test ends the recursion at a control without
// "Controls".
void CollectControls(CFArrayRef a, std::vector<TessaroNibControlInfo> *out) {
  for (CFIndex i = 0; a && i < CFArrayGetCount(a); ++i) {
    auto d = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(a, i));
    TessaroNibControlInfo info{{0, 0}, 0};
    FourCC(Get(d, "Kind"), &info.kind);
    if (CFTypeRef s = Get(d, "Signature")) FourCC(s, &info.id.signature);
    if (CFTypeRef n = Get(d, "ID")) Int(n, &info.id.id);
    out->push_back(info);
    CollectControls(static_cast<CFArrayRef>(Get(d, "Controls")), out);
  }
}

// Maps the class name to a Carbon window class. An absent "Class" and the name "document" both
// give a document window, the latter through the final return.
WindowClass ClassOf(CFDictionaryRef d) {
  CFTypeRef c = Get(d, "Class");
  if (!c) return kDocumentWindowClass;
  std::string s = tessaro::ToUTF8(static_cast<CFStringRef>(c));
  if (s == "movable-modal") return kMovableModalWindowClass;
  if (s == "modal") return kModalWindowClass;
  if (s == "alert") return kAlertWindowClass;
  if (s == "movable-alert") return kMovableAlertWindowClass;
  if (s == "floating") return kFloatingWindowClass;
  if (s == "utility") return kUtilityWindowClass;
  if (s == "sheet") return kSheetWindowClass;
  if (s == "plain") return kPlainWindowClass;
  return kDocumentWindowClass;
}

}  // namespace

// Returns a reference that the caller must pass to DisposeNibReference. *out is null after any
// failure past the argument check. An unreadable file gives the not-found code; a file that
// doesn't parse or is refused by Checker gives the wrong-type code and a line on stderr.
OSStatus TessaroCreateNibReferenceFromPath(const char *path, IBNibRef *out) {
  if (!path || !out) return paramErr;
  *out = nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kIBCarbonRuntimeCantFindNibFile;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), CFIndex(bytes.size()));
  CFErrorRef error = nullptr;
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, &error);
  CFRelease(data);
  // The error object is owned by this function once set, whether or not a tree came back; its text
  // is not used.
  if (error) CFRelease(error);
  if (!plist) {
    std::fprintf(stderr, "nib %s: not a property list\n", path);
    return kIBCarbonRuntimeObjectNotOfRequestedType;
  }
  Checker check;
  check.path = path;
  if (!check.Root(plist)) {
    std::fprintf(stderr, "nib %s\n", check.error.c_str());
    CFRelease(plist);
    return kIBCarbonRuntimeObjectNotOfRequestedType;
  }
  auto *nib = new OpaqueIBNibRef();
  // The nib takes over the reference that parsing returned, so there is no extra retain. The cast
  // holds because Root has established that the tree is a dict.
  nib->root = static_cast<CFDictionaryRef>(plist);
  nib->path = path;
  *out = nib;
  return noErr;
}

// Finds the file as a bundle resource: the name "Main" leads to Main.nib.plist.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef name, IBNibRef *out) {
  if (!bundle || !name || !out) return paramErr;
  *out = nullptr;
  CFURLRef url = CFBundleCopyResourceURL(bundle, name, CFSTR("nib.plist"), nullptr);
  if (!url) return kIBCarbonRuntimeCantFindNibFile;
  char path[4096];
  Boolean ok = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8 *>(path), sizeof path);
  CFRelease(url);
  // A path that doesn't fit in the buffer is reported as a missing file.
  if (!ok) return kIBCarbonRuntimeCantFindNibFile;
  return TessaroCreateNibReferenceFromPath(path, out);
}

OSStatus CreateNibReference(CFStringRef name, IBNibRef *out) {
  return CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), name, out);
}

// Releases the tree, and with it the values borrowed from it. Accepts null.
void DisposeNibReference(IBNibRef nib) {
  if (!nib) return;
  CFRelease(nib->root);
  delete nib;
}

// Builds the window and all its controls. The caller sees the window only when everything
// succeeded; if a control fails, the half-built window is disposed of and *out stays null.
OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef name, WindowRef *out) {
  if (!nib || !name || !out) return paramErr;
  *out = nullptr;
  CFDictionaryRef d = WindowDict(nib, name);
  if (!d) return kIBCarbonRuntimeCantFindObject;
  Rect bounds;
  RectOf(Get(d, "Bounds"), &bounds);
  WindowRef window = nullptr;
  OSStatus err = CreateNewWindow(ClassOf(d), kWindowStandardHandlerAttribute, &bounds, &window);
  if (err != noErr) return err;
  if (CFTypeRef t = Get(d, "Title")) SetWindowTitleWithCFString(window, static_cast<CFStringRef>(t));
  // Remembers which entry the window came from. TessaroWindowGetNibName returns it, and the
  // scripted user matches windows by it.
  tcarbon::Replace(&tcarbon::W(window)->nib_name, name);
  if (CFTypeRef kids = Get(d, "Controls")) {
    auto a = static_cast<CFArrayRef>(kids);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      err = BuildControl(nib, window, nullptr, static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(a, i)));
      if (err != noErr) {
        DisposeWindow(window);
        return err;
      }
    }
  }
  *out = window;
  return noErr;
}

// Builds a separate menu on each call, and the caller owns it. An unknown name or a file without
// "Menus" gives the object-not-found code.
OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef *out) {
  if (!nib || !name || !out) return paramErr;
  *out = nullptr;
  CFTypeRef menus = Get(nib->root, "Menus");
  CFTypeRef m = IsDict(menus) ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(menus), name) : nullptr;
  if (!IsDict(m)) return kIBCarbonRuntimeCantFindObject;
  return BuildMenu(static_cast<CFDictionaryRef>(m), out);
}

// Copies at most capacity entries but sets *count to the full number. With seven controls and a
// capacity of 4, four are written and *count is 7. A call with capacity 0 and a null out is
// allowed and only measures.
OSStatus TessaroNibGetControls(IBNibRef nib, CFStringRef name, TessaroNibControlInfo *out,
                               ItemCount capacity, ItemCount *count) {
  if (!nib || !name || !count || (capacity && !out)) return paramErr;
  CFDictionaryRef d = WindowDict(nib, name);
  if (!d) return kIBCarbonRuntimeCantFindObject;
  std::vector<TessaroNibControlInfo> all;
  CollectControls(static_cast<CFArrayRef>(Get(d, "Controls")), &all);
  for (size_t i = 0; i < all.size() && i < capacity; ++i) out[i] = all[i];
  *count = ItemCount(all.size());
  return noErr;
}

// Returns a new array that the caller must release; it is empty if the file has no windows. The
// order is that of the dictionary, so callers must not rely on it.
OSStatus TessaroNibCopyWindowNames(IBNibRef nib, CFArrayRef *out) {
  if (!nib || !out) return paramErr;
  // The standard callbacks make the array retain each name, so the names outlive the nib.
  CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (CFTypeRef windows = Get(nib->root, "Windows")) {
    auto d = static_cast<CFDictionaryRef>(windows);
    CFIndex n = CFDictionaryGetCount(d);
    std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    for (const void *k : keys) CFArrayAppendValue(names, k);
  }
  *out = names;
  return noErr;
}

// The name is returned without a retain, so callers must not release it. It is null when the
// window did not come from a nib.
CFStringRef TessaroWindowGetNibName(WindowRef window) {
  tcarbon::Window *w = tcarbon::W(window);
  return w ? w->nib_name : nullptr;
}
