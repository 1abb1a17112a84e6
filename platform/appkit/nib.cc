// Nib files of the Cocoa-like layer: XML property lists describing windows,
// their views and the objects made by class name, with outlets wired by name.
// The whole file is checked before anything is handed over.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "appkit.h"
#include "cf_ref.h"

namespace appkit {

namespace {

// Turns a property-list file into windows, view trees and named objects, then connects and wakes
// them. LoadNib finds the bundle resource and LoadNibFromPath does the work: it creates the
// objects, builds each window with BuildView, and lets Connect match the collected outlet names
// against what each owner declares. Reader checks types and keys on the way and reports trouble by
// throwing Problem, which LoadNibFromPath turns into an error text. Connections wait in a Pending
// list until the plist has been read through; then come wiring, window adoption and AwakeFromNib,
// in that order. Results sit in a local NibContents until the very end.
bool IsDict(CFTypeRef v) { return v && CFGetTypeID(v) == CFDictionaryGetTypeID(); }
bool IsArray(CFTypeRef v) { return v && CFGetTypeID(v) == CFArrayGetTypeID(); }
bool IsString(CFTypeRef v) { return v && CFGetTypeID(v) == CFStringGetTypeID(); }
bool IsNumber(CFTypeRef v) { return v && CFGetTypeID(v) == CFNumberGetTypeID(); }
bool IsBool(CFTypeRef v) { return v && CFGetTypeID(v) == CFBooleanGetTypeID(); }

// Keys of a dictionary, each as UTF-8, with the value.
std::vector<std::pair<std::string, CFTypeRef>> Entries(CFDictionaryRef d) {
  // The count is taken first because CFDictionaryGetKeysAndValues fills caller-supplied arrays.
  // The values stay borrowed from the dictionary, so the pairs are good only while the plist is
  // alive. The order is whatever the dictionary yields, not the order in the file.
  CFIndex n = CFDictionaryGetCount(d);
  std::vector<const void *> keys(n), values(n);
  if (n > 0) CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
  std::vector<std::pair<std::string, CFTypeRef>> out;
  for (CFIndex i = 0; i < n; ++i) out.emplace_back(tessaro::ToUTF8(keys[i]), values[i]);
  return out;
}

// The exception type for a rejected nib. LoadNibFromPath catches it, so it does not reach callers.
struct Problem {
  std::string text;
};

// Typed access to dictionary entries. Absent optional keys yield a default, while a present key of
// the wrong type is an error, so a mistyped value is not silently ignored.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}
  [[noreturn]] void Fail(const std::string &what) const { throw Problem{where_ + ": " + what}; }

  // Every key of d must be in allowed.
  void CheckKeys(CFDictionaryRef d, const std::set<std::string> &allowed, const std::string &what) const {
    // With several unknown keys, only the first one met is reported, since Fail throws.
    for (auto &[key, value] : Entries(d))
      if (!allowed.count(key)) Fail(what + " has an unknown key \"" + key + "\"");
  }
  // Returns a borrowed value, or null if the key is absent. The caller must not release it; the
  // temporary key string is the only thing created here, and it is released before returning.
  static CFTypeRef Get(CFDictionaryRef d, const char *key) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(d, k);
    CFRelease(k);
    return v;
  }
  // An absent optional key and an empty string give the same result, so callers that must tell
  // them apart use Has. Required means present: an empty string still passes that check.
  std::string String(CFDictionaryRef d, const char *key, const std::string &what, bool required = false) const {
    CFTypeRef v = Get(d, key);
    if (!v) {
      if (required) Fail(what + " lacks \"" + key + "\"");
      return std::string();
    }
    if (!IsString(v)) Fail(what + ": \"" + key + "\" is no string");
    return tessaro::ToUTF8(v);
  }
  bool Has(CFDictionaryRef d, const char *key) const { return Get(d, key) != nullptr; }
  long Integer(CFDictionaryRef d, const char *key, const std::string &what, long fallback) const {
    CFTypeRef v = Get(d, key);
    if (!v) return fallback;
    long n = 0;
    // CFNumberGetValue returns false for a lossy conversion, so a real such as 2.5 is refused
    // instead of being truncated to 2.
    if (!IsNumber(v) || !CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberLongType, &n))
      Fail(what + ": \"" + key + "\" is no integer");
    return n;
  }
  bool Boolean(CFDictionaryRef d, const char *key, const std::string &what, bool fallback) const {
    CFTypeRef v = Get(d, key);
    if (!v) return fallback;
    // Only a true CFBoolean passes; the numbers 0 and 1 are refused.
    if (!IsBool(v)) Fail(what + ": \"" + key + "\" is no Boolean");
    return CFBooleanGetValue(static_cast<CFBooleanRef>(v));
  }
  NSRect Frame(CFDictionaryRef d, const std::string &what) const {
    CFTypeRef v = Get(d, "Frame");
    if (!v) Fail(what + " lacks \"Frame\"");
    CFArrayRef a = static_cast<CFArrayRef>(v);
    // The type test comes first, so the count is not asked of something that is no array. The cast
    // above only changes the static type and reads nothing.
    if (!IsArray(v) || CFArrayGetCount(a) != 4) Fail(what + ": \"Frame\" is not [x, y, w, h]");
    double n[4];
    for (CFIndex i = 0; i < 4; ++i) {
      CFTypeRef e = CFArrayGetValueAtIndex(a, i);
      if (!IsNumber(e) || !CFNumberGetValue(static_cast<CFNumberRef>(e), kCFNumberDoubleType, &n[i]))
        Fail(what + ": \"Frame\" is not [x, y, w, h]");
    }
    // Zero width or height is accepted, and so is a negative origin: [-10, 5, 0, 20] passes, [0,
    // 0, -1, 20] does not.
    if (n[2] < 0 || n[3] < 0) Fail(what + ": \"Frame\" has a negative size");
    return NSMakeRect(n[0], n[1], n[2], n[3]);
  }
  std::vector<std::string> Strings(CFDictionaryRef d, const char *key, const std::string &what) const {
    std::vector<std::string> out;
    CFTypeRef v = Get(d, key);
    // An absent key gives an empty list, the same as an empty array, so callers can loop over the
    // result without asking first.
    if (!v) return out;
    if (!IsArray(v)) Fail(what + ": \"" + key + "\" is no array");
    CFArrayRef a = static_cast<CFArrayRef>(v);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
      CFTypeRef e = CFArrayGetValueAtIndex(a, i);
      if (!IsString(e)) Fail(what + ": \"" + key + "\" holds a non-string");
      out.push_back(tessaro::ToUTF8(e));
    }
    return out;
  }

 private:
  std::string where_;
};

// An outlet connection waiting for the whole file to be checked.
struct Pending {
  // Both pointers are borrowed. The target, and an owner made by the nib, belong to the
  // NibContents under construction; moving their unique_ptr around does not change their address.
  // The file's owner belongs to the caller.
  NibOwner *owner;
  std::string ownerName;
  std::string outlet;
  Object *target;
};

// The union of keys over all view classes. Passing this test only rules out misspellings; whether
// a key fits the class at hand is decided later in BuildView.
const std::set<std::string> kViewKeys = {
    "Class", "Frame", "Tag", "Outlet", "Title", "String", "ButtonType", "State", "KeyEquivalent", "Enabled",
    "Hidden", "Editable", "Bordered", "Items", "Cells", "Selected", "Columns", "Font", "Placeholder", "ToolTip",
    "Views"};

std::unique_ptr<View> BuildView(const Reader &r, CFTypeRef value, const std::string &what,
                                std::vector<std::pair<std::string, View *>> *outlets) {
  // Builds one view and, by recursion, its subviews. The description grows with the depth, as in
  // window "Main" > view 0 > view 2, so an error points at the exact entry. Raw pointers to views
  // with an outlet name are gathered in outlets for the caller, which knows the owner.
  if (!IsDict(value)) r.Fail(what + " is no dictionary");
  CFDictionaryRef d = static_cast<CFDictionaryRef>(value);
  r.CheckKeys(d, kViewKeys, what);
  std::string cls = r.String(d, "Class", what, true);
  // Checked against the registry before anything is created, so an object of a non-view class is
  // not constructed just to be thrown away. NSView itself passes, since a class counts as its own
  // subclass.
  if (!ClassRegistry::IsSubclass(cls, "NSView")) r.Fail(what + ": \"" + cls + "\" is no registered view class");
  std::unique_ptr<Object> object = ClassRegistry::Create(cls);
  // Create gives null for a class without a factory, such as NSControl, and the cast of null is
  // null, so that case ends in the same error as an object that is not a View.
  View *view = dynamic_cast<View *>(object.get());
  if (!view) r.Fail(what + ": the class \"" + cls + "\" cannot be made");
  // Ownership moves only after the cast has succeeded. Until then object still holds the instance,
  // so a Fail above destroys it; from here on owned does the same for the remaining checks.
  object.release();
  std::unique_ptr<View> owned(view);
  view->SetFrame(r.Frame(d, what));
  view->SetTag(static_cast<int>(r.Integer(d, "Tag", what, 0)));
  view->SetHidden(r.Boolean(d, "Hidden", what, false));
  view->SetToolTip(r.String(d, "ToolTip", what));
  if (CFTypeRef font = Reader::Get(d, "Font")) {
    CFArrayRef a = static_cast<CFArrayRef>(font);
    // A value that is no array counts as length 0, which makes the test below stop at n < 2 before
    // any element is read. The same test keeps index 2 from being read unless there are three
    // elements.
    CFIndex n = IsArray(font) ? CFArrayGetCount(a) : 0;
    double size = 0;
    if (n < 2 || n > 3 || !IsString(CFArrayGetValueAtIndex(a, 0)) || !IsNumber(CFArrayGetValueAtIndex(a, 1)) ||
        !CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(a, 1)), kCFNumberDoubleType, &size) ||
        size <= 0 || (n == 3 && tessaro::ToUTF8(CFArrayGetValueAtIndex(a, 2)) != "bold"))
      r.Fail(what + ": \"Font\" is not [family, size] or [family, size, \"bold\"]");
    // The third element can only be "bold" by now, so its presence alone sets the flag: ["Sans",
    // 12] gives false, ["Sans", 12, "bold"] gives true.
    view->SetFont(Font{tessaro::ToUTF8(CFArrayGetValueAtIndex(a, 0)), size, n == 3});
  }
  Control *control = dynamic_cast<Control *>(view);
  // Controls are enabled unless the nib says otherwise. On other views the key is an error, even
  // with the value true.
  if (control) control->SetEnabled(r.Boolean(d, "Enabled", what, true));
  else if (r.Has(d, "Enabled")) r.Fail(what + ": \"Enabled\" on a view that is no control");

  // Rejects a key that is present on a class it has no meaning for. It tests presence, not the
  // value, so the blocks below can read their keys without asking whether others were misplaced. A
  // new class-specific key needs a line here as well as an entry in kViewKeys.
  auto only = [&](bool allowed, const char *key) {
    if (!allowed && r.Has(d, key)) r.Fail(what + ": \"" + key + "\" does not apply to " + cls);
  };
  Button *button = dynamic_cast<Button *>(view);
  Matrix *matrix = dynamic_cast<Matrix *>(view);
  PopUpButton *popup = dynamic_cast<PopUpButton *>(view);
  TextField *field = dynamic_cast<TextField *>(view);
  TableView *table = dynamic_cast<TableView *>(view);
  Box *box = dynamic_cast<Box *>(view);
  only(button || box, "Title");
  only(field, "String");
  only(field, "Editable");
  only(field, "Bordered");
  only(field, "Placeholder");
  only(button, "ButtonType");
  only(button, "State");
  only(button, "KeyEquivalent");
  only(popup, "Items");
  only(matrix, "Cells");
  only(popup || matrix, "Selected");
  only(table, "Columns");

  if (button) {
    button->SetTitle(r.String(d, "Title", what));
    std::string type = r.String(d, "ButtonType", what);
    if (type == "" || type == "push") button->SetButtonType(ButtonType::kPush);
    else if (type == "switch") button->SetButtonType(ButtonType::kSwitch);
    else if (type == "radio") button->SetButtonType(ButtonType::kRadio);
    else if (type == "help") button->SetButtonType(ButtonType::kHelp);
    else r.Fail(what + ": unknown \"ButtonType\" \"" + type + "\"");
    button->SetState(r.Integer(d, "State", what, 0));
    std::string key = r.String(d, "KeyEquivalent", what);
    // The nib names keys by word because control characters are awkward in XML; the button
    // receives the character itself, carriage return or escape. Other words are refused.
    if (key == "return") button->SetKeyEquivalent("\r");
    else if (key == "escape") button->SetKeyEquivalent("\x1b");
    else if (!key.empty()) r.Fail(what + ": unknown \"KeyEquivalent\" \"" + key + "\"");
  }
  if (box) box->SetTitle(r.String(d, "Title", what));
  if (field) {
    bool secure = field->IsSecure();
    // A secure field is made editable whatever the nib says, and its "Editable" value is then not
    // read at all.
    field->SetEditable(secure || r.Boolean(d, "Editable", what, false));
    // The default for the border is the editable state, so SetEditable has to run first. Swapping
    // the two lines would take the default from the state the field was constructed with.
    field->SetBordered(r.Boolean(d, "Bordered", what, field->IsEditable()));
    field->SetStringValue(r.String(d, "String", what));
    field->SetPlaceholder(r.String(d, "Placeholder", what));
  }
  if (popup) {
    for (const std::string &item : r.Strings(d, "Items", what)) {
      if (item == "-") popup->AddSeparator();
      else popup->AddItem(item);
    }
    // Selection follows the items because the index refers to them. Without the key the popup's
    // own choice after adding items is left alone.
    if (r.Has(d, "Selected")) popup->SelectItemAtIndex(static_cast<int>(r.Integer(d, "Selected", what, 0)));
  }
  if (matrix) {
    for (const std::string &cell : r.Strings(d, "Cells", what)) matrix->AddCell(cell);
    // The default depends on the cells just added: row 0 if the matrix has rows, -1 if it has
    // none. The cells must therefore come before this line.
    matrix->SelectCellAtRow(static_cast<int>(r.Integer(d, "Selected", what, matrix->NumberOfRows() ? 0 : -1)));
  }
  if (table) {
    if (CFTypeRef cols = Reader::Get(d, "Columns")) {
      if (!IsArray(cols)) r.Fail(what + ": \"Columns\" is no array");
      CFArrayRef a = static_cast<CFArrayRef>(cols);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
        CFTypeRef c = CFArrayGetValueAtIndex(a, i);
        std::string cw = what + " column " + std::to_string(i);
        if (!IsDict(c)) r.Fail(cw + " is no dictionary");
        CFDictionaryRef cd = static_cast<CFDictionaryRef>(c);
        r.CheckKeys(cd, {"Identifier", "Title", "Width"}, cw);
        TableColumn column;
        column.identifier = r.String(cd, "Identifier", cw, true);
        column.title = r.String(cd, "Title", cw);
        // Width is read as an integer and is 100 if absent; 80 works, while 80.5 is refused by
        // Integer.
        column.width = static_cast<double>(r.Integer(cd, "Width", cw, 100));
        table->AddColumn(column);
      }
    }
  }
  // The view is recorded before its subviews, so outlets lists parents ahead of children. The
  // pointer stays valid after the return because the view lives on the heap and only its
  // unique_ptr moves.
  std::string outlet = r.String(d, "Outlet", what);
  if (!outlet.empty()) outlets->emplace_back(outlet, view);
  if (CFTypeRef views = Reader::Get(d, "Views")) {
    // Each finished child is handed to its parent at once. If a later child fails, the exception
    // unwinds through owned and frees the partial tree.
    if (!IsArray(views)) r.Fail(what + ": \"Views\" is no array");
    CFArrayRef a = static_cast<CFArrayRef>(views);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
      view->AddSubview(BuildView(r, CFArrayGetValueAtIndex(a, i), what + " > view " + std::to_string(i), outlets));
  }
  return owned;
}

// Checks the connections of one owner against its declared outlets and
// queues them; required outlets left out are an error.
void Connect(const Reader &r, NibOwner *owner, const std::string &ownerName,
             const std::vector<std::pair<std::string, Object *>> &links, std::vector<Pending> *pending) {
  // There is no owner when the caller passed none or when the named object is not a NibOwner. That
  // is acceptable as long as nothing is to be connected to it.
  if (!owner) {
    if (!links.empty()) r.Fail("\"" + ownerName + "\" takes no outlets, but the nib connects \"" + links[0].first + "\"");
    return;
  }
  OutletBinder binder;
  // Only the names and required flags are used here. The setters stay uncalled, so a nib that
  // fails a check leaves the owner's outlets as they were.
  owner->DeclareOutlets(binder);
  // Names connected so far. It serves twice: to catch a second connection to one outlet, and to
  // find required outlets that were never named.
  std::set<std::string> seen;
  for (auto &[name, target] : links) {
    bool known = false;
    for (auto &entry : binder.Entries()) {
      if (entry.name != name) continue;
      known = true;
      if (!seen.insert(name).second) r.Fail("the outlet \"" + name + "\" of \"" + ownerName + "\" is connected twice");
    }
    if (!known) r.Fail("\"" + ownerName + "\" has no outlet \"" + name + "\"");
    pending->push_back(Pending{owner, ownerName, name, target});
  }
  for (auto &entry : binder.Entries())
    if (entry.required && !seen.count(entry.name))
      r.Fail("the outlet \"" + entry.name + "\" of \"" + ownerName + "\" is missing");
}

}  // namespace

void OutletBinder::Add(const std::string &name, bool required, std::function<bool(Object *)> set) {
  // The setter takes the object to store, or null to clear the outlet, and returns false if the
  // object has the wrong class. LoadNibFromPath relies on both for its rollback.
  entries_.push_back(Entry{name, required, std::move(set)});
}

namespace {
// Takes the named entry out of a list of (name, owned pointer) pairs.
template <typename T>
std::unique_ptr<T> TakeNamed(std::vector<std::pair<std::string, std::unique_ptr<T>>> &list, const std::string &name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == name) {
      // The pointer is moved out before the erase, which would otherwise destroy the object.
      // Asking for the same name again returns null.
      std::unique_ptr<T> taken = std::move(it->second);
      list.erase(it);
      return taken;
    }
  return nullptr;
}
}  // namespace

// Passes ownership to the caller. The result is null for an unknown name, and also for a window
// that an object of the nib has already adopted.
std::unique_ptr<Window> NibContents::TakeWindow(const std::string &name) { return TakeNamed(windows, name); }

std::unique_ptr<Object> NibContents::TakeObject(const std::string &name) { return TakeNamed(objects, name); }

void RegisterAppKitClasses() {
  // The initializer of a function-local static runs once, so each load can call this function and
  // the registrations still happen a single time.
  static const bool done = [] {
    auto reg = [](const char *name, const char *parent, ObjectFactory f) {
      ClassRegistry::Register(name, parent, std::move(f));
    };
    // A null factory marks a class that exists as an ancestor only: IsSubclass can walk through
    // it, but Create returns null. NSOutlineView, for instance, reaches NSView by way of
    // NSTableView and NSControl. NSWindow has none because the loader constructs windows itself.
    reg("NSObject", "", nullptr);
    reg("NSResponder", "NSObject", nullptr);
    reg("NSView", "NSResponder", [] { return std::make_unique<View>(); });
    reg("NSControl", "NSView", nullptr);
    reg("NSButton", "NSControl", [] { return std::make_unique<Button>(); });
    reg("NSMatrix", "NSControl", [] { return std::make_unique<Matrix>(); });
    reg("NSPopUpButton", "NSControl", [] { return std::make_unique<PopUpButton>(); });
    reg("NSTextField", "NSControl", [] { return std::make_unique<TextField>(); });
    reg("NSSecureTextField", "NSTextField", [] { return std::make_unique<SecureTextField>(); });
    reg("NSImageView", "NSView", [] { return std::make_unique<ImageView>(); });
    reg("NSBox", "NSView", [] { return std::make_unique<Box>(); });
    reg("NSTableView", "NSControl", [] { return std::make_unique<TableView>(); });
    reg("NSOutlineView", "NSTableView", [] { return std::make_unique<OutlineView>(); });
    reg("NSWindow", "NSResponder", nullptr);
    return true;
  }();
  (void)done;
}

bool LoadNibFromPath(const std::string &path, NibOwner *owner, NibContents *out, std::string *error) {
  RegisterAppKitClasses();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  // Unparsable bytes give null, which IsDict rejects below, so bad XML and a root of another type
  // share one message.
  CFPropertyListRef plist = data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr;
  if (data) CFRelease(data);
  Reader r(path);
  // Everything made so far hangs on this local. A failed load destroys it on return and leaves
  // *out untouched.
  NibContents result;
  std::vector<Pending> pending;
  std::map<std::string, std::string> windowOf;  // object name -> window name
  try {
    if (!IsDict(plist)) r.Fail("is no property-list dictionary");
    CFDictionaryRef root = static_cast<CFDictionaryRef>(plist);
    r.CheckKeys(root, {"Objects", "Owner", "Windows"}, "the nib");

    // Objects by class name.
    std::map<std::string, Object *> byName;
    // Holds dictionaries borrowed from the plist, which is why the plist is released only after
    // the try block.
    std::vector<std::pair<std::string, CFDictionaryRef>> inlineWindows;   // object name -> its window
    std::vector<std::pair<std::string, std::string>> ownerObjectOutlets;  // owner's outlet -> object name
    if (CFTypeRef objects = Reader::Get(root, "Objects")) {
      if (!IsArray(objects)) r.Fail("\"Objects\" is no array");
      CFArrayRef a = static_cast<CFArrayRef>(objects);
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
        std::string what = "object " + std::to_string(i);
        CFTypeRef e = CFArrayGetValueAtIndex(a, i);
        if (!IsDict(e)) r.Fail(what + " is no dictionary");
        CFDictionaryRef d = static_cast<CFDictionaryRef>(e);
        r.CheckKeys(d, {"Name", "Class", "Window", "Outlet"}, what);
        std::string name = r.String(d, "Name", what, true);
        std::string cls = r.String(d, "Class", what, true);
        if (byName.count(name)) r.Fail("two objects are named \"" + name + "\"");
        if (!ClassRegistry::Find(cls)) r.Fail("\"" + name + "\": no class \"" + cls + "\" is registered");
        std::unique_ptr<Object> object = ClassRegistry::Create(cls);
        if (!object) r.Fail("\"" + name + "\": the class \"" + cls + "\" cannot be made");
        // The raw pointer is noted before the unique_ptr moves into result.objects at the end of
        // the turn. The object itself does not move, so byName stays valid while that list grows.
        byName[name] = object.get();
        // The window by name, or written out in the entry (then named as the object).
        CFTypeRef windowValue = Reader::Get(d, "Window");
        // An absent value is no dictionary either and falls to the else branch, where String
        // returns an empty name and nothing is recorded.
        if (IsDict(windowValue)) {
          inlineWindows.emplace_back(name, static_cast<CFDictionaryRef>(windowValue));
          windowOf[name] = name;
        } else {
          std::string window = r.String(d, "Window", what);
          if (!window.empty()) windowOf[name] = window;
        }
        std::string outlet = r.String(d, "Outlet", what);
        // An object's "Outlet" names an outlet of the file's owner, not one of the object. It is
        // kept by name until all links are gathered.
        if (!outlet.empty()) ownerObjectOutlets.emplace_back(outlet, name);
        result.objects.emplace_back(name, std::move(object));
      }
    }

    // Windows and their views.
    std::map<std::string, std::string> adoptedBy;  // window name -> object name
    // The reverse of windowOf, so that a window can find its object: with "Panel" naming the
    // window "Main", adoptedBy maps "Main" to "Panel".
    for (auto &[object, window] : windowOf) adoptedBy[window] = object;
    std::map<std::string, std::vector<std::pair<std::string, Object *>>> links;  // owner name -> outlets
    CFTypeRef windows = Reader::Get(root, "Windows");
    if (windows && !IsDict(windows)) r.Fail("\"Windows\" is no dictionary");
    std::vector<std::pair<std::string, CFTypeRef>> windowEntries;
    if (windows) windowEntries = Entries(static_cast<CFDictionaryRef>(windows));
    for (auto &[name, value] : inlineWindows) {
      // Inline windows join the same list so that both forms pass the same checks. The clash test
      // is needed only here, as keys within the "Windows" dictionary are already unique.
      for (auto &entry : windowEntries)
        if (entry.first == name) r.Fail("two windows are named \"" + name + "\"");
      windowEntries.emplace_back(name, value);
    }
    {
      for (auto &[name, value] : windowEntries) {
        std::string what = "window \"" + name + "\"";
        if (!IsDict(value)) r.Fail(what + " is no dictionary");
        CFDictionaryRef d = static_cast<CFDictionaryRef>(value);
        r.CheckKeys(d, {"Frame", "Title", "Owner", "Views"}, what);
        auto window = std::make_unique<Window>(r.Frame(d, what), r.String(d, "Title", what));
        window->SetNibName(name);
        std::string ownerName = r.String(d, "Owner", what);
        // A written "Owner" wins over the object that names the window. If neither exists, the
        // views' outlets belong to the file's owner.
        if (ownerName.empty() && adoptedBy.count(name)) ownerName = adoptedBy[name];
        if (!ownerName.empty() && !byName.count(ownerName)) r.Fail(what + ": no object \"" + ownerName + "\"");
        std::string key = ownerName.empty() ? std::string("File's Owner") : ownerName;
        // Indexing creates the entry even if the window has no outlets, so its owner still comes
        // to Connect and has its required outlets checked.
        auto &ownerLinks = links[key];
        std::vector<std::pair<std::string, View *>> outlets;
        if (CFTypeRef views = Reader::Get(d, "Views")) {
          if (!IsArray(views)) r.Fail(what + ": \"Views\" is no array");
          CFArrayRef a = static_cast<CFArrayRef>(views);
          for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
            window->ContentView()->AddSubview(
                BuildView(r, CFArrayGetValueAtIndex(a, i), what + " > view " + std::to_string(i), &outlets));
        }
        for (auto &[outlet, view] : outlets) ownerLinks.emplace_back(outlet, view);
        result.windows.emplace_back(name, std::move(window));
      }
    }
    // Runs after all windows are built, inline ones included, because only then can a missing name
    // be told from one not reached yet.
    for (auto &[object, window] : windowOf) {
      bool found = false;
      for (auto &w : result.windows) found = found || w.first == window;
      if (!found) r.Fail("\"" + object + "\" names the window \"" + window + "\", which the nib lacks");
    }

    // The file's owner's outlets to objects.
    if (CFTypeRef ownerOutlets = Reader::Get(root, "Owner")) {
      if (!IsDict(ownerOutlets)) r.Fail("\"Owner\" is no dictionary");
      for (auto &[outlet, value] : Entries(static_cast<CFDictionaryRef>(ownerOutlets))) {
        std::string target = tessaro::ToUTF8(value);
        if (!IsString(value) || !byName.count(target))
          r.Fail("the owner's outlet \"" + outlet + "\" names no object of the nib");
        links["File's Owner"].emplace_back(outlet, byName[target]);
      }
    }
    for (auto &[outlet, object] : ownerObjectOutlets) links["File's Owner"].emplace_back(outlet, byName[object]);
    // Owners without a single connection get an empty list here and in the loop below. Otherwise
    // the loop over links would pass them by, and a missing required outlet would go unnoticed.
    if (!links.count("File's Owner")) links["File's Owner"];
    for (auto &[name, object] : byName)
      if (!links.count(name) && dynamic_cast<NibOwner *>(object)) links[name];

    for (auto &[name, list] : links) {
      NibOwner *target = name == "File's Owner" ? owner : dynamic_cast<NibOwner *>(byName[name]);
      // A nib may be loaded without an owner if it connects nothing to one; with links present,
      // Connect reports the error.
      if (name == "File's Owner" && !owner && list.empty()) continue;
      Connect(r, target, name, list, &pending);
    }
  } catch (const Problem &problem) {
    if (plist) CFRelease(plist);
    if (error) *error = problem.text;
    return false;
  }
  if (plist) CFRelease(plist);

  // Every check passed: wire the outlets. A typed outlet refusing its object
  // (wrong class) undoes what was wired.
  for (Pending &p : pending) {
    OutletBinder binder;
    // The outlets are declared afresh because the binder used in Connect is gone; only the
    // outlet's name was queued.
    p.owner->DeclareOutlets(binder);
    for (auto &entry : binder.Entries()) {
      if (entry.name != p.outlet) continue;
      if (!entry.set(p.target)) {
        // Clears every queued outlet, including those not wired yet. This matters for the file's
        // owner, which outlives the failed load while the objects its outlets point to are
        // destroyed with result.
        for (Pending &q : pending) {
          OutletBinder clear;
          q.owner->DeclareOutlets(clear);
          for (auto &e : clear.Entries())
            if (e.name == q.outlet) e.set(nullptr);
        }
        if (error) *error = path + ": the outlet \"" + p.outlet + "\" of \"" + p.ownerName + "\" is connected to a " +
                            p.target->ClassName() + ", which it cannot hold";
        return false;
      }
    }
  }
  // Windows go to the objects that own them.
  for (auto &[name, object] : result.objects) {
    NibOwner *o = dynamic_cast<NibOwner *>(object.get());
    auto w = windowOf.find(name);
    if (!o || w == windowOf.end()) continue;
    for (auto it = result.windows.begin(); it != result.windows.end(); ++it)
      if (it->first == w->second) {
        // On true the entry is dropped from the list; on false the window stays and goes to the
        // caller in *out. The break must follow directly, since erase invalidates the iterator.
        if (o->AdoptWindow(it->second)) result.windows.erase(it);
        break;
      }
  }
  // Waking comes after all wiring and adoption, so an object can use its outlets there, whatever
  // the order of the entries. The nib's objects wake in file order.
  for (auto &[name, object] : result.objects)
    if (NibOwner *o = dynamic_cast<NibOwner *>(object.get())) o->AwakeFromNib();
  // The file's owner wakes last, when the nib's objects already have. *out is filled only
  // afterwards, so code running in AwakeFromNib cannot look for windows there yet.
  if (owner) owner->AwakeFromNib();
  *out = std::move(result);
  return true;
}

bool LoadNib(CFBundleRef bundle, const std::string &name, NibOwner *owner, NibContents *out, std::string *error) {
  CFStringRef resource = CFStringCreateWithCString(nullptr, (name + ".nib").c_str(), kCFStringEncodingUTF8);
  // The extension is added to a name that already ends in .nib, so "Main" is looked up as
  // Main.nib.plist. A null bundle gives no URL and takes the same error path as a missing
  // resource.
  CFURLRef url = bundle ? CFBundleCopyResourceURL(bundle, resource, CFSTR("plist"), nullptr) : nullptr;
  CFRelease(resource);
  if (!url) {
    if (error) *error = "no nib \"" + name + "\" in the bundle";
    return false;
  }
  char path[4096];
  // Returns false if the path does not fit the buffer, so a truncated path is not opened.
  bool ok = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8 *>(path), sizeof path);
  CFRelease(url);
  if (!ok) {
    if (error) *error = "the nib \"" + name + "\" has no usable path";
    return false;
  }
  return LoadNibFromPath(path, owner, out, error);
}

}  // namespace appkit
