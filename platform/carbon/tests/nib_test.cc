// Nib files: windows and controls built from the property list, the strict
// checks, the control list for table checks, and lookup inside a bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "carbon.h"
#include "scripted_user.h"
#include "support/panel_bundle.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

std::string Plist(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Bounds are given as top, left, bottom, right: MainFrame at 100, 100, 510, 586 is 410 high and
// 486 wide, which the group box at 0, 0, 410, 486 fills exactly. The radio buttons are not placed
// relative to their group: the group spans 70 to 110, and its buttons take 70 to 90 and 90 to 110.
// They have no ID, which the control list below relies on.
const char *kCoreNib = R"(<dict>
 <key>Menus</key><dict>
  <key>ViewType</key><dict><key>Items</key><array>
   <string>Paper</string>
   <dict><key>Title</key><string>Detail</string><key>Command</key><string>dtvw</string></dict>
   <dict><key>Separator</key><true/></dict>
  </array></dict>
 </dict>
 <key>Windows</key><dict>
  <key>MainFrame</key><dict>
   <key>Bounds</key><array><integer>100</integer><integer>100</integer><integer>510</integer><integer>586</integer></array>
   <key>Title</key><string>Core</string>
   <key>Controls</key><array>
    <dict><key>Kind</key><string>grpb</string><key>Signature</key><string>TSCo</string><key>ID</key><integer>1000</integer>
     <key>Bounds</key><array><integer>0</integer><integer>0</integer><integer>410</integer><integer>486</integer></array>
     <key>Controls</key><array>
      <dict><key>Kind</key><string>popb</string><key>Signature</key><string>TSCo</string><key>ID</key><integer>1100</integer>
       <key>Bounds</key><array><integer>10</integer><integer>10</integer><integer>30</integer><integer>200</integer></array>
       <key>Menu</key><string>ViewType</string><key>Value</key><integer>2</integer></dict>
      <dict><key>Kind</key><string>push</string><key>Signature</key><string>TSCo</string><key>ID</key><integer>1102</integer>
       <key>Bounds</key><array><integer>380</integer><integer>10</integer><integer>400</integer><integer>90</integer></array>
       <key>Title</key><string>Reset</string><key>Command</key><string>DfLt</string><key>DefaultButton</key><true/></dict>
      <dict><key>Kind</key><string>eutx</string><key>Signature</key><string>TSCo</string><key>ID</key><integer>1201</integer>
       <key>Bounds</key><array><integer>40</integer><integer>10</integer><integer>60</integer><integer>200</integer></array>
       <key>Text</key><string>hint</string><key>Enabled</key><false/><key>HelpText</key><string>Tip</string></dict>
      <dict><key>Kind</key><string>rgrp</string><key>Signature</key><string>TSCo</string><key>ID</key><integer>1300</integer>
       <key>Bounds</key><array><integer>70</integer><integer>10</integer><integer>110</integer><integer>200</integer></array>
       <key>Value</key><integer>2</integer>
       <key>Controls</key><array>
        <dict><key>Kind</key><string>rdio</string><key>Bounds</key><array><integer>70</integer><integer>10</integer><integer>90</integer><integer>200</integer></array><key>Title</key><string>A</string></dict>
        <dict><key>Kind</key><string>rdio</string><key>Bounds</key><array><integer>90</integer><integer>10</integer><integer>110</integer><integer>200</integer></array><key>Title</key><string>B</string></dict>
       </array></dict>
     </array></dict>
   </array>
  </dict>
  <key>Wait</key><dict>
   <key>Bounds</key><array><integer>0</integer><integer>0</integer><integer>100</integer><integer>300</integer></array>
   <key>Class</key><string>movable-modal</string>
  </dict>
 </dict>
</dict>)";

struct NibFixture : ::testing::Test {
  // Writing to a name again replaces the earlier content, which the refusal test uses to run all
  // its cases through one file. The stream is a temporary, so it is flushed and closed before the
  // path is returned and the loader can read the whole text.
  std::string Write(const std::string &name, const std::string &content) {
    fs::path p = fs::path(carbon_test::PrivateFolders::Root()) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p.string();
  }
};

TEST_F(NibFixture, WindowsAndControlsAreBuiltAsTheFileSays) {
  IBNibRef nib = nullptr;
  ASSERT_EQ(TessaroCreateNibReferenceFromPath(Write("Core.nib.plist", Plist(kCoreNib)).c_str(), &nib), noErr);
  WindowRef w = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("MainFrame"), &w), noErr);
  // A window from a nib starts hidden; the caller shows it when it is ready.
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(CFEqual(TessaroWindowGetNibName(w), CFSTR("MainFrame")));
  // The controls in the file carry the signature TSCo, so the wrapper is given the same code to go
  // with the plain numbers used below.
  tessaro::carbon::Window win(w, TESSARO_FOURCC('T', 'S', 'C', 'o'));
  // The pop-up's range follows its menu; the value is clamped into it.
  ControlRef popup = win.Find(1100);
  EXPECT_EQ(GetControl32BitMinimum(popup), 1);
  // The separator counts as an item, so Paper, Detail and the separator make the range 1 to 3, and
  // the file's value of 2 stays as it is.
  EXPECT_EQ(GetControl32BitMaximum(popup), 3);
  EXPECT_EQ(GetControl32BitValue(popup), 2);
  MenuRef menu = GetControlPopupMenuHandle(popup);
  MenuCommand command = 0;
  // Menu items are numbered from 1: item 2 is Detail, whose four-character Command string has
  // become a command code, and item 3 is the separator.
  GetMenuItemCommandID(menu, 2, &command);
  EXPECT_EQ(command, TESSARO_FOURCC('d', 't', 'v', 'w'));
  MenuItemAttributes attrs = 0;
  GetMenuItemAttributes(menu, 3, &attrs);
  EXPECT_TRUE(attrs & kMenuItemAttrSeparator);
  // Nested controls are embedded; states, texts, commands and the default button.
  ControlRef frame = win.Find(1000), reset = win.Find(1102);
  ControlRef parent = nullptr;
  // The push button stands in the group box's own Controls array, and that nesting alone makes the
  // box its parent.
  GetSuperControl(reset, &parent);
  EXPECT_EQ(parent, frame);
  UInt32 cmd = 0;
  GetControlCommandID(reset, &cmd);
  EXPECT_EQ(cmd, TESSARO_FOURCC('D', 'f', 'L', 't'));
  ControlRef def = nullptr;
  GetWindowDefaultButton(w, &def);
  EXPECT_EQ(def, reset);
  EXPECT_EQ(win.Title(1102), "Reset");
  EXPECT_EQ(win.Text(1201), "hint");
  EXPECT_FALSE(win.Enabled(1201));
  HMHelpContentRec help;
  HMGetControlHelpContent(win.Find(1201), &help);
  EXPECT_TRUE(CFEqual(help.content[0].u.tagCFString, CFSTR("Tip")));
  // The radio group's value reaches its buttons.
  ControlRef group = win.Find(1300), second = nullptr;
  // Sub-controls are also numbered from 1. The group's value of 2 is the position of the chosen
  // button, while the button's own value is just on or off, so B reads 1.
  GetIndexedSubControl(group, 2, &second);
  EXPECT_EQ(GetControl32BitValue(second), 1);
  // Moving the frame moves everything in it.
  MoveControl(frame, 50, 0);
  Rect r;
  GetControlBounds(second, &r);
  // The button's left edge was 10 in the file and the frame moved 50 to the right, so 10 + 50 =
  // 60. The button sits two levels down, so the move has to pass through the radio group as well.
  EXPECT_EQ(r.left, 60);
  DisposeWindow(w);

  EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("NoSuchWindow"), &w), kIBCarbonRuntimeCantFindObject);
  // Before the failing call w still held the reference of the window just disposed of, so a null
  // here shows that a failed creation clears its output.
  EXPECT_EQ(w, nullptr);
  MenuRef m = nullptr;
  // The menu a pop-up names can also be made on its own. This one belongs to the test, which
  // releases it.
  ASSERT_EQ(CreateMenuFromNib(nib, CFSTR("ViewType"), &m), noErr);
  EXPECT_EQ(CountMenuItems(m), 3);
  ReleaseMenu(m);

  // The control list for checks against control tables: depth-first, in file order.
  ItemCount count = 0;
  // With no buffer and a capacity of 0 the call only reports how many controls there are; the
  // second call fills a vector of that size.
  ASSERT_EQ(TessaroNibGetControls(nib, CFSTR("MainFrame"), nullptr, 0, &count), noErr);
  // This has to be an ASSERT: the loop below runs to count and would read past the seven expected
  // ids if there were more.
  ASSERT_EQ(count, 7u);
  std::vector<TessaroNibControlInfo> infos(count);
  TessaroNibGetControls(nib, CFSTR("MainFrame"), infos.data(), count, &count);
  // The group box comes first, then its children, and the radio group is followed at once by its
  // two buttons. Those have no ID in the file and are listed with 0.
  SInt32 ids[] = {1000, 1100, 1102, 1201, 1300, 0, 0};
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(infos[i].id.id, ids[i]) << i;
  EXPECT_EQ(infos[1].kind, kControlKindPopupButton);
  CFArrayRef names = nullptr;
  TessaroNibCopyWindowNames(nib, &names);
  // The two names are MainFrame and Wait. The array is a copy that the test has to release.
  EXPECT_EQ(CFArrayGetCount(names), 2);
  CFRelease(names);
  DisposeNibReference(nib);
}

TEST_F(NibFixture, TheLoaderRefusesWhatItDoesNotKnow) {
  // Opens a window W with valid bounds and leaves its Controls array open; control_tail closes the
  // array and the dictionaries around it. A case puts one control between them, so what is refused
  // is the control and not the window.
  const std::string control_head =
      "<dict><key>Windows</key><dict><key>W</key><dict><key>Bounds</key><array><integer>0</integer>"
      "<integer>0</integer><integer>10</integer><integer>10</integer></array><key>Controls</key><array>";
  const std::string control_tail = "</array></dict></dict></dict>";
  // Valid bounds for a control, so that cases about other keys are not refused for missing bounds.
  const std::string bounds =
      "<key>Bounds</key><array><integer>0</integer><integer>0</integer><integer>5</integer><integer>5</integer></array>";
  struct Case {
    const char *name;
    std::string body;
  } cases[] = {
      {"unknown root key", "<dict><key>Window</key><dict/></dict>"},
      {"unknown window key",
       "<dict><key>Windows</key><dict><key>W</key><dict><key>Size</key><integer>1</integer></dict></dict></dict>"},
      {"window without bounds", "<dict><key>Windows</key><dict><key>W</key><dict/></dict></dict>"},
      {"unknown control key", control_head + "<dict><key>Kind</key><string>push</string>" + bounds +
                                  "<key>Colour</key><string>red</string></dict>" + control_tail},
      {"kind of three characters", control_head + "<dict><key>Kind</key><string>pop</string>" + bounds +
                                       "</dict>" + control_tail},
      {"id as a string", control_head + "<dict><key>Kind</key><string>push</string>" + bounds +
                             "<key>ID</key><string>12</string></dict>" + control_tail},
      {"menu that is not there", control_head + "<dict><key>Kind</key><string>popb</string>" + bounds +
                                     "<key>Menu</key><string>Missing</string></dict>" + control_tail},
      {"bounds of three numbers",
       control_head +
           "<dict><key>Kind</key><string>push</string><key>Bounds</key><array><integer>0</integer><integer>0</integer>"
           "<integer>5</integer></array></dict>" +
           control_tail},
      {"columns on a push button", control_head + "<dict><key>Kind</key><string>push</string>" + bounds +
                                       "<key>Columns</key><array/></dict>" + control_tail},
      {"column without a property", control_head + "<dict><key>Kind</key><string>datb</string>" + bounds +
                                        "<key>Columns</key><array><dict><key>Title</key><string>T</string>"
                                        "</dict></array></dict>" + control_tail},
      {"not a property list", "<dict><key>Windows</key>"},
  };
  // All cases expect the same status, even the text that is cut off and cannot be parsed, so the
  // case name in the message is what tells a failure apart.
  for (const Case &c : cases) {
    IBNibRef nib = nullptr;
    std::string path = Write("bad.nib.plist", Plist(c.body));
    EXPECT_EQ(TessaroCreateNibReferenceFromPath(path.c_str(), &nib), kIBCarbonRuntimeObjectNotOfRequestedType)
        << c.name;
    // A refused file yields no reference, so there is nothing to dispose of in this loop.
    EXPECT_EQ(nib, nullptr) << c.name;
  }
  IBNibRef nib = nullptr;
  // A file that is missing has a status of its own, apart from the one for a file that is there
  // but wrong.
  EXPECT_EQ(TessaroCreateNibReferenceFromPath("/nonexistent/x.nib.plist", &nib), kIBCarbonRuntimeCantFindNibFile);
}

TEST_F(NibFixture, DataBrowserColumnsComeFromTheFile) {
  std::string path = Write("list.nib.plist", Plist(R"(<dict><key>Windows</key><dict><key>L</key><dict>
   <key>Bounds</key><array><integer>0</integer><integer>0</integer><integer>200</integer><integer>300</integer></array>
   <key>Controls</key><array><dict><key>Kind</key><string>datb</string><key>ID</key><integer>3002</integer>
    <key>Bounds</key><array><integer>0</integer><integer>0</integer><integer>150</integer><integer>300</integer></array>
    <key>Columns</key><array>
     <dict><key>Property</key><string>name</string><key>Title</key><string>Name</string><key>Disclosure</key><true/></dict>
     <dict><key>Property</key><string>valu</string><key>Width</key><integer>120</integer></dict>
    </array></dict></array></dict></dict></dict>)"));
  IBNibRef nib = nullptr;
  ASSERT_EQ(TessaroCreateNibReferenceFromPath(path.c_str(), &nib), noErr);
  WindowRef w = nullptr;
  ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("L"), &w), noErr);
  // The reference goes before the columns are read, which shows that the window and its list do
  // not depend on it once they are built.
  DisposeNibReference(nib);
  ControlRef list = tessaro::carbon::Window(w).Find(3002);
  UInt32 n = 0;
  GetDataBrowserTableViewColumnCount(list, &n);
  EXPECT_EQ(n, 2u);
  DataBrowserTableViewColumnID disclosure = 0;
  GetDataBrowserListViewDisclosureColumn(list, &disclosure, nullptr);
  // A column is identified by its Property code. Only the name column has the Disclosure key, so
  // that is the code expected here.
  EXPECT_EQ(disclosure, DataBrowserTableViewColumnID('name'));
  UInt16 width = 0;
  GetDataBrowserTableViewNamedColumnWidth(list, 'valu', &width);
  // The width comes from the file's Width key; the name column sets none, so only valu is checked.
  EXPECT_EQ(width, 120);
  DisposeWindow(w);
}

TEST_F(NibFixture, NibsAreFoundInTheBundlesResources) {
  tessaro::testsupport::StandInBundle stand_in;
  stand_in.name = "Nibs";
  stand_in.identifier = "jp.tessaro.test.nibs";
  // The file lies in a language folder and is asked for below as plain Core: the lookup has to add
  // both the folder and the .nib.plist ending.
  stand_in.files = {{"English.lproj/Core.nib.plist", Plist(kCoreNib)}};
  CFBundleRef bundle = stand_in.Create(carbon_test::PrivateFolders::Root());
  ASSERT_NE(bundle, nullptr);
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Core"), &nib), noErr);
  WindowRef w = nullptr;
  EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("Wait"), &w), noErr);
  WindowClass cls = 0;
  GetWindowClass(w, &cls);
  // The Class string movable-modal in the Wait entry selects this window class.
  EXPECT_EQ(cls, kMovableModalWindowClass);
  DisposeWindow(w);
  DisposeNibReference(nib);
  // A name the bundle does not hold gives the same status as a path that does not exist.
  EXPECT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Missing"), &nib), kIBCarbonRuntimeCantFindNibFile);
  CFRelease(bundle);
}

}  // namespace
