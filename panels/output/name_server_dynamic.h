// The dynamic name-server dialog: the public-user choice and, below it, one
// labelled entry per control of the printer's middle-server description,
// laid out at run time from hidden template controls of the nib. What the
// person types into the entries reaches this job's options on OK (never a
// preference list or a summary).
#pragma once

#include <string>
#include <vector>

#include "lapi_types.h"
#include "name_server_dialog.h"

// One run-time entry: its label and value controls (subviews of the
// content view), and what the job options need of the printer's control.
struct _UIControlINFO {
  int type;  // the control's Type; a date-and-time entry's DisplayType
  appkit::TextField *label;
  appkit::View **controls;  // count slots, owned by the node
  int count;
  _UIControlINFO *next;
  int kind;                               // the control's Type
  std::string controlId;                  // its Id
  std::vector<std::string> selectionIds;  // the Ids of its pop-up's items
};

// The geometry of the templates: x, width and height as in the nib; y is the
// step from the bottom of the template measured before down to its top.
struct UIResGroup {
  appkit::NSRect title;
  appkit::Font titleFont;
  appkit::NSRect value;
  appkit::Font valueFont;
};
struct UIResDateTime {
  appkit::NSRect title;
  appkit::Font titleFont;
  UIResGroup year;
  appkit::NSRect yearSlash;
  appkit::Font yearSlashFont;
  UIResGroup month;
  appkit::NSRect monthSlash;
  appkit::Font monthSlashFont;
  UIResGroup day;
  UIResGroup hour;
  appkit::NSRect hourSlash;
  appkit::Font hourSlashFont;
  UIResGroup minute;
  UIResGroup timezone;
};
struct UIResInfo {
  appkit::NSRect windowSz;
  double startPosY;  // from the window's top edge to the top of the hint text
  UIResGroup edit, radio, popUp, staticText;
  UIResDateTime dateTime;
};

// The tags of the entries' value controls, so a person's script finds them:
// entry i (from 0), slot k: kNameServerEntryTagBase + 100 * i + k.
enum { kNameServerEntryTagBase = 98000 };

class NameServerDlg2M : public NameServerDlg {
 public:
  ~NameServerDlg2M() override;
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  void CMTerminate() override;
  BOOL CMIsSavePreference(char *out) override;
  BOOL CMIsLoadPreference(TSDictionaryRef userContainer) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;

  void mEventOK_Cancel(BOOL ok);

  // The run-time controls.
  void mHideMaskControls(int *count);
  void mUIResourceInfo();
  void mMakeNewControls(const _MiddleServerSetting *record);
  SInt32 mMakeControlType(int type, double *posY, const _Control *control);
  appkit::TextField *mMakeStringControl(int kind, double *posY, const _Control *control);
  appkit::Matrix *mMakeToggleControl(double *posY, const _ToggleControl *member);
  appkit::PopUpButton *mMakeSelectionControl(int kind, double *posY, const _Control *control, _UIControlINFO *node);
  SInt32 mDateTimeCreateValue(_UIControlINFO *node, double *posY, const _DateAndTimeControl *member);
  SInt32 mDateTimeSetDefault(_UIControlINFO *node, const _DateAndTimeControl *member);
  void mRemoveControl();

  const _UIControlINFO *Controls() const { return mControls; }
  int NumberOfControls() const { return mNumOfControls; }
  const UIResInfo &ResInfo() const { return mUIResInfo; }

  appkit::Button *oPublicUserCheckBox = nullptr;
  appkit::Box *oSeparatorTop = nullptr;
  appkit::ImageView *oMask00_HintIcon = nullptr;
  appkit::TextField *oMask01_HintText = nullptr;
  appkit::TextField *oMask10_EditTitle = nullptr, *oMask11_EditText = nullptr;
  appkit::TextField *oMask20_RadioTitle = nullptr;
  appkit::Matrix *oMask21_Radio = nullptr;
  appkit::TextField *oMask30_PopUpTitle = nullptr;
  appkit::PopUpButton *oMask31_PopUp = nullptr;
  appkit::TextField *oMask40_StaticTitle = nullptr, *oMask41_StaticText = nullptr;
  appkit::TextField *oMask50_DateTimeTitle = nullptr;
  appkit::TextField *oMask51_DateTime_0_YearTitle = nullptr, *oMask51_DateTime_1_YearEdit = nullptr,
                    *oMask51_DateTime_2_YearSlash = nullptr;
  appkit::TextField *oMask52_DateTime_0_MonthTitle = nullptr, *oMask52_DateTime_1_MonthEdit = nullptr,
                    *oMask52_DateTime_2_MonthSlash = nullptr;
  appkit::TextField *oMask53_DateTime_0_DayTitle = nullptr, *oMask53_DateTime_1_DayEdit = nullptr;
  appkit::TextField *oMask54_DateTime_0_HourTitle = nullptr, *oMask54_DateTime_1_HourEdit = nullptr,
                    *oMask54_DateTime_2_HourSlash = nullptr;
  appkit::TextField *oMask55_DateTime_0_MiniuteTitle = nullptr, *oMask55_DateTime_1_MiniuteEdit = nullptr;
  appkit::TextField *oMask56_DateTime_0_TimezoneTitle = nullptr;
  appkit::PopUpButton *oMask56_DateTime_1_TimezonePopUp = nullptr;
  appkit::Box *oSeparatorBottom = nullptr;
  appkit::Button *oHelpButton = nullptr, *oResetButton = nullptr, *oCancelButton = nullptr, *oOKButton = nullptr;

 protected:
  const std::string &BaseName() const override;

 private:
  // What the person chose and typed, as this job's options.
  void mCollectJobOptions();
  // Moves every view but the top group (the public user, the top separator
  // and the run-time controls) down by dy: what keeps its distance from the
  // window's bottom edge.
  void mMoveBottomGroup(double dy);

  UIResInfo mUIResInfo = {};
  _UIControlINFO *mControls = nullptr;
  SInt32 mNumOfControls = 0;
  std::string mScreenId;
};

// Removes this job's name-server entries from a ticket (every key the
// dynamic dialog writes).
void NameServerRemoveJobOptions(CFMutableDictionaryRef ticket);
