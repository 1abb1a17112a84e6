// A private machine for the rule-table tests: HOME, TESSARO_SYSROOT and TMPDIR
// in a fresh temporary folder, a print session with a store context for a
// panel, and small writers of rule-list property lists.
#pragma once

#include "core/pde_core.h"
#include "rule_tables.h"
#include "store_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/private_machine.h"

namespace rulestest {

inline void WriteFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string Plist(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

inline std::string Str(const std::string &s) { return "<string>" + s + "</string>"; }
inline std::string Int(long long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
inline std::string Key(const std::string &k) { return "<key>" + k + "</key>"; }
inline std::string Array(const std::vector<std::string> &items) {
  std::string s = "<array>";
  for (const auto &i : items) s += i;
  return s + "</array>";
}
inline std::string Dict(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string s = "<dict>";
  for (const auto &[k, v] : entries) s += Key(k) + v;
  return s + "</dict>";
}

// A condition or feature dictionary.
inline std::string Feature(const std::string &name, const std::string &item, long long value,
                           const std::string &op) {
  return Dict({{"FeatureName", Str(name)}, {"FeatureItem", Str(item)}, {"FeatureValue", Int(value)},
               {"wNextOp", Str(op)}});
}

// The keys of one rule dictionary, editable before it is written.
struct RuleKeys {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string xml() const { return Dict(keys); }
  RuleKeys &set(const std::string &key, const std::string &value) {
    for (auto &kv : keys)
      if (kv.first == key) {
        kv.second = value;
        return *this;
      }
    keys.emplace_back(key, value);
    return *this;
  }
  RuleKeys &erase(const std::string &key) {
    for (auto it = keys.begin(); it != keys.end(); ++it)
      if (it->first == key) {
        keys.erase(it);
        break;
      }
    return *this;
  }
};

inline RuleKeys Rule(const std::string &instruction = "M_OPE_VRCHG", long long group = 0, long long expression = 0,
                     long long numCondition = 1, long long lpOpt = 0, long long numOpt = 1) {
  RuleKeys r;
  r.keys = {{"Change", Feature("Staple", "Off", -1, "IDENT_EVENT")},
            {"Object", Feature("Staple", "Off", -1, "IDENT_EVENT")},
            {"instruction", Str(instruction)},
            {"iStepOfCondition2nd", Int(7)},
            {"lpCondition", Int(group)},
            {"lpCondition2nd", Int(expression)},
            {"lpOpt", Int(lpOpt)},
            {"NumCondition", Int(numCondition)},
            {"NumOpt", Int(numOpt)}};
  return r;
}

// A section's four lists; each string is the value written for its key, or
// empty to leave the key out.
struct SectionLists {
  std::string conditions = Array({Array({Feature("TSDuplex", "BookletL", -1, "IDENT_EQU")})});
  std::string expressions = Array({Array({Str("0"), Str("IDENT_NONE")})});
  std::string options = Array({Dict({{"instruction", Str("O_OPE_GOUT")}, {"id", Int(0)}})});
  std::string rules = Array({Rule().xml()});
  std::string xml() const {
    std::vector<std::pair<std::string, std::string>> e;
    if (!conditions.empty()) e.emplace_back("CONDITIONS", conditions);
    if (!expressions.empty()) e.emplace_back("CONDITIONS2ND", expressions);
    if (!options.empty()) e.emplace_back("OPTION", options);
    if (!rules.empty()) e.emplace_back("CST", rules);
    return Dict(e);
  }
};

class RulesMachine : public ::testing::Test {
 protected:
  std::string base, plistFolder;
  PMPrintSession session = nullptr;
  PDECoreContext *context = nullptr;  // the core's context, which owns the tables
  std::optional<tessaro::testsupport::PrivateMachine> machine_;

  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{.name = "rules-test"});
    ASSERT_TRUE(machine_->ok());
    base = machine_->root();
    plistFolder = machine_->package() + "/Plist";
  }

  void TearDown() override {
    CloseSession();
    machine_.reset();
  }

  // A session with a core context for the panel.
  void OpenSession(const char *panel = "Finishing") {
    ASSERT_EQ(PMCreateSession(&session), 0);
    context = OpenContext(session, panel);
    ASSERT_NE(context, nullptr);
  }

  // A core context for panel on session, as Initialize leaves it.
  static PDECoreContext *OpenContext(PMPrintSession on, const char *panel) {
    CFStringRef key = CFStringCreateWithCString(nullptr, panel, kCFStringEncodingUTF8);
    PDECoreContext *made = PDECoreCreateContext(key, nullptr);
    if (made) {
      made->session = on;
      PDECoreStoreContextSetSession(made->store, on);
    }
    CFRelease(key);  // the store record keeps its own reference
    return made;
  }

  void CloseSession() {
    if (context) PDECoreReleaseContext(context);
    if (session) PMRelease(session);
    context = nullptr;
    session = nullptr;
  }

  void WriteCST(const std::string &sections) { WriteFile(plistFolder + "/PDECustomize.CST.plist", Plist(sections)); }
  void WriteUICST(const std::string &section) {
    WriteFile(plistFolder + "/PDECustomize.UICST.plist", Plist(Dict({{"PrinterInfoPDE", section}})));
  }
  // The Finishing section of the CST list.
  void WriteFinishing(const SectionLists &lists) { WriteCST(Dict({{"Finishing", lists.xml()}})); }

  // Builds the CST table from the lists and returns it (NULL when none).
  const CSTHelpTable *Build(const SectionLists &lists, OSStatus expected = 0) {
    WriteFinishing(lists);
    EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), expected);
    return PDECoreGetCSTHelpTablePtrArgument(session, false);
  }
};

// The table holds nothing but an end rule.
inline void ExpectEndOnly(const CSTHelpTable *table) {
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ruleCount, 1);
  EXPECT_TRUE(CSTHelpTableIsRuleLoaded(table, 0));
  EXPECT_EQ(table->rules[0].instruction, MAIN_OPERATOR_MIN);
  EXPECT_EQ(table->rules[0].Object.wNextOp, IDENT_NONE);
  EXPECT_EQ(table->rules[0].Change.wNextOp, IDENT_NONE);
  EXPECT_EQ(table->groupCount, 0);
  EXPECT_EQ(table->expressionCount, 0);
  EXPECT_EQ(table->optionCount, 0);
}

}  // namespace rulestest
