// The administrator dialogs 1M and 3M on the built bundle's nib: only whoever
// may write the queue's administrator list changes it (a read-only list shows
// the dialog read-only), the passphrase is masked everywhere but its field,
// and a new passphrase moves every stored secret to the key now in force.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "appkit_user.h"
#include "job_dialogs_support.h"
#include "output_admin.h"

using namespace output_test;
using namespace appkit;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// Reads the file as raw bytes, so a comparison before and after OK notices a change of a single
// byte. A path that cannot be opened gives an empty string rather than an error.
std::string Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// n counts characters, not bytes: the bullet takes three bytes in UTF-8, so Mask(13) is 39 bytes
// long. Passing size() of the clear text works here because the test passphrase is plain ASCII.
std::string Mask(size_t n) {
  std::string mask;
  for (size_t i = 0; i < n; ++i) mask += "\u2022";
  return mask;
}

class Admin : public OutputDialogs {
 protected:
  // value enciphered for key with the custom word (NULL: the model's key).
  std::string Encode(const char *key, const char *value, const char *word) {
    // The entry's key is an argument of the cipher call, so a value is encoded and decoded under
    // the same key name. S() supplies the session, which is why Start has to run before this
    // helper is used.
    CFStringRef k = Str(key), v = Str(value), w = word ? Str(word) : nullptr;
    CFStringRef e = MyCFStringCreateCopyWithEncodeArgument(k, v, w, S());
    std::string out = tessaro::ToUTF8(e);
    // CFRelease must not be given NULL, and w is NULL whenever the model's key is wanted.
    for (CFStringRef s : {k, v, w, e})
      if (s) CFRelease(s);
    return out;
  }
  std::string Decode(CFDictionaryRef d, const char *key, const char *word) {
    CFStringRef k = Str(key), w = word ? Str(word) : nullptr;
    CFTypeRef stored = d ? CFDictionaryGetValue(d, k) : nullptr;
    CFStringRef clear = stored ? MyCFStringCreateCopyWithDecodeArgument(k, static_cast<CFStringRef>(stored), w, S())
                               : nullptr;
    std::string out = stored ? tessaro::ToUTF8(clear) : "<none>";
    // The stored value is left out of this loop because CFDictionaryGetValue hands out a reference
    // the dictionary keeps.
    for (CFStringRef s : {k, w, clear})
      if (s) CFRelease(s);
    return out;
  }
  void SetText(const std::string &path, const char *key, const std::string &value) {
    CFStringRef v = Str(value);
    SetListValues(path, {{key, v}});
    CFRelease(v);
  }
};

TEST_F(Admin, OnlyWhoMayWriteTheListChangesIt) {
  ChooseVariant(machine, "Admin", "1M");
  SetPolicies({{"PopupAuthentication", "False"}, {"PopupAccountTrack", "True"}});
  const std::string list = AdminListPath(machine);
  const std::string folder = std::filesystem::path(list).parent_path();
  const std::string real = machine.tmp() + "/admin-list.plist";
  // The read-only pass comes first and puts the list back at its end, so the second pass finds an
  // ordinary writable file at the same path.
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "a read-only list" : "a writable list");
    // The list's permissions change between TearDown and Start, so the dialog built after Start
    // meets the list in its new state.
    TearDown();
    if (readOnly) {
      // Root writes any file: for root the list is a link, which is never written through.
      if (geteuid() == 0) {
        std::filesystem::rename(list, real);
        std::filesystem::create_symlink(real, list);
      } else {
        chmod(list.c_str(), 0444);
        // The folder is closed as well as the file: with a writable folder, a mode of 0444 would
        // not stop someone from replacing the list by renaming another file over it.
        chmod(folder.c_str(), 0555);
      }
    }
    // Taken after the link is in place. Opening the path follows the link, so both this read and
    // the later one see the real list's content.
    const std::string before = Bytes(list);
    Start();
    auto *dlg = Dialog<AdminDlg1M>("Admin");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->IsAdmin(), readOnly ? NO : YES);
    ScriptedUser user;
    user.AnswerWindow("Admin1M", [&](WindowActor w) {
      // The tick comes from "PopupAccountTrack", set to "True" above, and it must show in the
      // read-only pass too: greyed controls still display the policies.
      EXPECT_EQ(w.Value(12004), 1) << "the list's policies are shown";
      for (int id : {12003, 12004, 12005}) EXPECT_EQ(w.Enabled(id), !readOnly) << id;
      EXPECT_EQ(dlg->oShowPopupLabelText->IsEnabled(), !readOnly);
      if (!readOnly) {
        // The list has "PopupAuthentication" as "False", so this tick is a change made in the
        // dialog. Finding it still at 1 after 9204 shows that the button did not take it back.
        w.SetChecked(12003, true);
        w.Press(9204);
        EXPECT_EQ(w.Value(12003), 1) << "Reset does nothing in the administrator dialogs";
      }
      w.Press(9201);
    });
    // The script is registered before this call because willShow runs the dialog and returns after
    // the scripted press has closed it.
    EXPECT_NE(dlg->willShow(nullptr, NO), kTSWillShowCancelled) << "OK closes the dialog either way";
    if (readOnly) {
      EXPECT_EQ(Bytes(list), before) << "the list is unchanged";
      if (geteuid() == 0) {
        // Removing the path deletes the link itself and not its target, so the real list can then
        // be renamed back into place.
        std::filesystem::remove(list);
        std::filesystem::rename(real, list);
      } else {
        chmod(folder.c_str(), 0755);
        chmod(list.c_str(), 0644);
      }
    } else {
      CFDictionaryRef admin = ReadList(list);
      ASSERT_NE(admin, nullptr);
      EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(admin, CFSTR("PopupAuthentication"))), "True");
      // This policy was not touched in the dialog, so the check shows that writing the list keeps
      // the values that did not change.
      EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(admin, CFSTR("PopupAccountTrack"))), "True");
      CFRelease(admin);
      // Mode 0644 leaves the list readable for other users while its owner alone may write it.
      EXPECT_EQ(ModeOf(list), 0644);
      EXPECT_EQ(TicketText("PopupAuthentication"), "True") << "and the ticket gets the same";
    }
  }
}

TEST_F(Admin, ThePassphraseIsMaskedAndItsRulesKeepTheDialogOpen) {
  ChooseVariant(machine, "Admin", "3M");
  Start();
  auto *dlg = Dialog<AdminDlg3M>("Admin");
  ASSERT_NE(dlg, nullptr);
  const std::string sentinel = "Sentinel#4711";
  ScriptedUser user;
  user.AnswerWindow("Admin3M", [&](WindowActor w) {
    EXPECT_FALSE(w.Enabled(12013)) << "no custom passphrase: the field is greyed";
    w.SetChecked(12012, true);
    EXPECT_TRUE(w.Enabled(12013));
    w.Type(12013, "short");
    w.Press(9201);  // refused: 8 to 32 characters
    // "short" has 5 characters, so the first OK is refused and the same script can go on in the
    // open window. The retyped passphrase has 13, inside the range, and the second OK closes it.
    EXPECT_TRUE(w.window()->IsVisible());
    w.Retype(12013, sentinel);
    EXPECT_EQ(w.Text(12013), Mask(sentinel.size())) << "shown masked";
    w.Press(9201);
  });
  // The alert comes up while the window script is still running, at the refused OK, so its answer
  // has to be queued before willShow. Exactly one alert is expected, which also shows that the
  // second OK raised none.
  user.AnswerAlert("OK");
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0].find("short"), std::string::npos) << "the alert never quotes the passphrase";

  std::vector<std::string> lines = SummaryOf(dlg);
  EXPECT_EQ(lines.back(), "    Passphrase: " + Mask(sentinel.size())) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Custom Passphrase: On"), lines.end());
  for (const std::string &line : lines) EXPECT_EQ(line.find(sentinel), std::string::npos) << line;
  // Stored enciphered only: the list and the ticket never hold it in the clear.
  EXPECT_EQ(Bytes(AdminListPath(machine)).find(sentinel), std::string::npos);
  // TicketText reads the entry as it is stored and TicketSecret deciphers it, so this pair shows
  // that the passphrase is present but not in the clear.
  EXPECT_EQ(TicketText("CustomAESKeyInfo").find(sentinel), std::string::npos);
  EXPECT_EQ(TicketSecret("CustomAESKeyInfo"), sentinel);

  // Unticking empties and greys the field; OK then skips its check.
  ScriptedUser off;
  // The same dialog object is shown again, so this run starts from the ticked switch and the
  // passphrase that the first run accepted.
  off.AnswerWindow("Admin3M", [&](WindowActor w) {
    w.SetChecked(12012, false);
    EXPECT_EQ(w.Text(12013), "");
    EXPECT_FALSE(w.Enabled(12013));
    w.Press(9201);
  });
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_TRUE(off.AlertsSeen().empty());
  EXPECT_EQ(TicketText("CustomAESEnable"), "False");
}

TEST_F(Admin, ANewPassphraseMovesStoredSecretsFromTheKeyTheyWereStoredWith) {
  struct Case {
    const char *name;
    const char *enabled;  // the list's "CustomAESEnable" before
    const char *word;     // the list's passphrase before
    bool tickAfter;
    const char *typed;  // the passphrase typed
    const char *after;  // the key in force afterwards (NULL: the model's)
  } cases[] = {
      {"custom to a new custom", "True", "OldWord123", true, "NewWord456", "NewWord456"},
      {"a word that was not enabled never enciphered anything", "False", "OldWord123", true, "NewWord456",
       "NewWord456"},
      {"custom switched off", "True", "OldWord123", false, "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    ChooseVariant(machine, "Admin", "3M");
    Start();  // the cipher needs the session's panel
    // The key in force is the list's word only while the custom key is enabled. In the second row
    // the word is present but disabled, so the secrets are prepared with the model's key, and
    // deciphering them with "OldWord123" would be wrong.
    const char *before = std::string(c.enabled) == "True" ? c.word : nullptr;
    SetText(AdminListPath(machine), "CustomAESEnable", c.enabled);
    // The passphrase itself is enciphered with the model's key in every row, whatever key protects
    // the other secrets.
    SetText(AdminListPath(machine), "CustomAESKeyInfo", Encode("CustomAESKeyInfo", c.word, nullptr));
    // Secrets are placed in both the user's list and the ticket, with different values for
    // "SecureKey": 4321 and 8765. A change that missed one store, or copied one over the other,
    // would show.
    SetText(UserListPath(machine), "SecureKey", Encode("SecureKey", "4321", before));
    SetText(UserListPath(machine), "UserKey", Encode("UserKey", "pass-word", before));
    SetTicket("SecureKey", Encode("SecureKey", "8765", before).c_str());
    auto *dlg = Dialog<AdminDlg3M>("Admin");
    ASSERT_NE(dlg, nullptr);
    ScriptedUser user;
    user.AnswerWindow("Admin3M", [&](WindowActor w) {
      w.SetChecked(12012, c.tickAfter);
      // With the switch off there is nothing to type, so the third row's empty string goes unused
      // and the expected key falls back to the model's.
      if (c.tickAfter) w.Retype(12013, c.typed);
      w.Press(9201);
    });
    ASSERT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
    EXPECT_EQ(Decode(Ticket(), "SecureKey", c.after), "8765");
    CFDictionaryRef userList = ReadList(UserListPath(machine));
    EXPECT_EQ(Decode(userList, "SecureKey", c.after), "4321");
    EXPECT_EQ(Decode(userList, "UserKey", c.after), "pass-word");
    if (userList) CFRelease(userList);
  }
}

}  // namespace
