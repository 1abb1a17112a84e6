// A private machine for the rule-evaluation tests: HOME, TESSARO_SYSROOT and
// TMPDIR in a fresh temporary folder; a panel bundle "Finishing" whose strings
// table "Localizable" holds the hints; a print session on the fixture PPD
// with the panel's store context; and a pane window with the controls the
// rules speak of, bound to the PPD's options as a pane binds them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "ruleeval/ppd_constraints.h"
#include "ruleeval/rule_actions.h"
#include "ruleeval/rule_eval.h"
#include "scripted_user.h"
#include "store/store_context.h"
#include "support/print_session.h"
#include "support/private_machine.h"

namespace ruleevaltest {

inline constexpr OSType kPanelSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');

// Control ids of the test pane.
enum : SInt32 {
  kDuplexID = 1001,   // 'popb' TSDuplex (Simplex, Double, BookletL)
  kStapleID = 1002,   // 'popb' Staple (None, Left, Two)
  kPunchID = 1003,    // 'cbox' PunchSet (False, True)
  kBindingID = 1004,  // 'rgrp' Binding (LeftBinding, RightBinding, TopBinding), three buttons
  kOneID = 1005,      // 'popb' OneChoice (Only)
  kFoldID = 1006,     // 'popb' Fold (None, ZFold, HalfFold)
  kMediaID = 1007,    // 'popb' MediaType (Plain, Plain2, Thick, Transparency)
  kDontShowID = 1008, // 'cbox' DivideOutputSaveSettingsDontShow
  kButtonID = 1009,   // 'push' (key "Detail")
  kCopiesID = 1010,   // 'eutx' (key "Copies"), follows Staple
  kLabelID = 1011,    // 'stxt', follows Staple and OneChoice
  kIconID = 1012,     // 'icon'
  kNoteID = 1013      // 'stxt', follows DivideOutputSaveSettingsDontShow
};

CFStringRef Str(const std::string &utf8);  // new reference
// The static text's text as UTF-8 ("" when it cannot be read).
std::string StaticText(ControlRef staticText);

// The strings table "Localizable" of the bundle (written once per program).
const std::map<std::string, std::string> &HintStrings();

// Builders of rule records.
CSTFeature Feature(const char *name, const char *item, SInt32 value, SInt32 op);

// A compiled rule list as a pane carries it, ended by the MAIN_OPERATOR_MIN row.
class CompiledRules {
 public:
  // expression empty: conditions joined by IDENT_AND (or just c0).
  CompiledRules &Add(SInt32 instruction, std::vector<CSTFeature> conditions, CSTFeature object, CSTFeature change,
                     std::vector<CSTOption> options, std::vector<SInt32> expression = {});
  const CSTRule *data();

 private:
  std::deque<std::vector<CSTFeature>> conditions_;
  std::deque<std::vector<CSTOption>> options_;
  std::deque<std::vector<SInt32>> expressions_;
  std::vector<CSTRule> rules_, terminated_;
};

// Property-list text.
std::string PlistDict(const std::vector<std::pair<std::string, std::string>> &entries);
std::string PlistArray(const std::vector<std::string> &items);
std::string PlistString(const std::string &s);
std::string PlistInt(long long v);
std::string PlistFeature(const std::string &name, const std::string &item, long long value, const std::string &op);

class Machine : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // The ticket's PPD dictionary.
  void SetTicket(const char *keyword, const char *value);
  void RemoveTicket(const char *keyword);
  std::string Ticket(const char *keyword) const;  // "<none>" when absent
  // The conversion dictionary: option -> choice -> CSTValue.
  void SetConversion(const std::map<std::string, std::map<std::string, std::string>> &table);
  // The driver dictionary's tray list: slot -> media type.
  void SetTrayList(const std::map<std::string, std::string> &trays);
  // The document's paper in the page-format ticket.
  void SetDocumentPaper(const char *name, double width, double length, SInt32 orientation = 1);

  // Rule lists of the model package, each a section dictionary's XML.
  void WriteCST(const std::string &finishingSection);
  void WriteUICST(const std::string &section);

  std::unique_ptr<tessaro::testsupport::PrivateMachine> machine_;
  std::unique_ptr<tessaro::testsupport::PrintSession> printSession_;
  std::string root_;  // the private machine's folder
  PMPrintSession session_ = nullptr;  // printSession_'s
  PDECoreContext *core_ = nullptr;        // owns the rule tables and the constraint copy
  PDECoreStoreContext *store_ = nullptr;  // core_'s store record
};

// The test pane: a window with the controls above (signature 'TSFn'), the
// run-time control table with each row's option record, the key table and
// the hint area.
class PaneMachine : public Machine {
 public:
  void SetUp() override;
  void TearDown() override;

  ControlRef Control(SInt32 id) const;
  SInt32 Value(SInt32 id) const { return GetControl32BitValue(Control(id)); }
  bool Enabled(SInt32 id) const { return IsControlEnabled(Control(id)); }
  bool ItemEnabled(SInt32 id, SInt32 item) const;  // menu item or radio button
  void Select(SInt32 id, SInt32 value) { SetControl32BitValue(Control(id), value); }
  // Adds a one-item menu entry so the pop-up can carry an item icon.
  void SetItemIcon(SInt32 id, SInt32 item);
  bool HasItemIcon(SInt32 id, SInt32 item) const;

  SInt32 Solid(const CSTRule *rules, const CSTHintArea *hint = nullptr);
  SInt32 Plist(bool uicst, const CSTHintArea *hint = nullptr);
  void PPDPass(const PPDUIConstraint *list, SInt32 count);
  void PPDPassOverPane();  // the copy, the pane list, the pass, as a pane does

  WindowRef window_ = nullptr;
  std::vector<ControlTableRow> rows_;
  std::vector<_KEYTABLE_UICST_PPD> keys_;  // ends with an empty row, not counted
  SInt32 keyCount_ = 0;
  CSTHintArea hint_ = {};
  ControlRef hintIcon_ = nullptr, hintText_ = nullptr;
  UIConstraintsPPDCopy copy_ = {};
};

}  // namespace ruleevaltest
