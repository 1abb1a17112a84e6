// The sweep: a person types one sentinel password into every secret field
// of every Output dialog each model uses (from the pane, then the print-time
// pop-ups under the administrator's policies) and OKs it. The sentinel, and
// its plain hexadecimal form, then appear in no summary, overview row, alert,
// log line, drawn control text, description, file of the private machine
// (preference lists, debug copies) or ticket entry; the ticket holds it only
// enciphered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "job_dialogs_support.h"
#include "output_overview.h"

using namespace output_test;
using namespace appkit;

namespace {

// Digits, 8 long: every secret field's text rules take it.
const std::string kSentinel = "86421357";

std::string Hex(const std::string &text, bool upper) {
  static const char *digits[] = {"0123456789abcdef", "0123456789ABCDEF"};
  std::string out;
  for (unsigned char c : text) {
    out += digits[upper][c >> 4];
    out += digits[upper][c & 15];
  }
  return out;
}

bool Leaks(const std::string &text) {
  return text.find(kSentinel) != std::string::npos || text.find(Hex(kSentinel, true)) != std::string::npos ||
         text.find(Hex(kSentinel, false)) != std::string::npos;
}

void ForEachView(View *view, const std::function<void(View *)> &f) {
  if (!view) return;
  f(view);
  for (const auto &child : view->Subviews()) ForEachView(child.get(), f);
}

// Types into a field as a person does, through the window's field editor.
void TypeInto(TextField *field, const std::string &text) {
  Window *w = field->GetWindow();
  if (!w || !w->MakeFirstResponder(field)) return;
  w->GetFieldEditor().SelectAll();
  w->GetFieldEditor().InsertText(text);
  w->MakeFirstResponder(nullptr);
}

// Stands for fd 1 and 2 while alive: everything the panel logs.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string &path) : path_(path) {
    std::fflush(stdout), std::fflush(stderr);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    savedOut_ = ::dup(1), savedErr_ = ::dup(2);
    ::dup2(fd, 1), ::dup2(fd, 2);
    ::close(fd);
  }
  ~CapturedOutput() { Restore(); }
  std::string Restore() {
    if (savedOut_ >= 0) {
      std::fflush(stdout), std::fflush(stderr);
      ::dup2(savedOut_, 1), ::dup2(savedErr_, 2);
      ::close(savedOut_), ::close(savedErr_);
      savedOut_ = savedErr_ = -1;
    }
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  int savedOut_ = -1, savedErr_ = -1;
};

class SecretSweep : public OutputDialogs {
 protected:
  // The person: in every dialog, type the sentinel into every empty secret
  // field and "1" into every empty plain field, tick what is unticked, press OK;
  // a dialog that stays open is cancelled. Every alert is read and closed.
  void BecomeThePerson() {
    Application::Shared().SetModalHook([this](Application::RunKind kind, Window *w, bool first) {
      if (kind == Application::kAlertRun) {
        if (Alert *alert = Alert::Current()) alerts.push_back(alert->MessageText() + " / " + alert->InformativeText());
        Application::Shared().StopModalWithCode(kAlertFirstButtonReturn);
        return true;
      }
      if (!first) {
        if (Button *cancel = w->ButtonWithKeyEquivalent("\x1b"))
          cancel->PerformClick();
        else
          Application::Shared().StopModalWithCode(2);
        return true;
      }
      opened.insert(w->NibName());
      // Type, tick the switches (which may open further fields), type again.
      auto type = [this, w] {
        ForEachView(w->ContentView(), [this, w](View *v) {
          auto *f = dynamic_cast<TextField *>(v);
          if (!f || !f->IsEditable() || !f->CanBeActedOn() || !f->StringValue().empty()) return;
          TypeInto(f, f->IsSecure() ? kSentinel : "1");
          if (f->IsSecure()) secretFields.insert(w->NibName() + ":" + std::to_string(f->Tag()));
        });
      };
      type();
      ForEachView(w->ContentView(), [](View *v) {
        auto *b = dynamic_cast<Button *>(v);
        if (b && b->Type() == ButtonType::kSwitch && b->State() == kStateOff && b->CanBeActedOn()) b->PerformClick();
      });
      type();
      if (Button *ok = w->ButtonWithKeyEquivalent("\r")) ok->PerformClick();
      return true;
    });
  }

  // What a person or a log could see, with where it was seen.
  std::vector<std::pair<std::string, std::string>> Seen(const std::string &log) {
    std::vector<std::pair<std::string, std::string>> seen;
    for (auto &[label, value] : plugin->Summary()) seen.emplace_back("summary", label + ": " + value);
    for (const PaneTableEntry &row : plugin->InUse())
      if (auto *sub = dynamic_cast<TSSubWindow *>(row.outlet))
        for (const std::string &line : SummaryOf(sub)) seen.emplace_back("dialog summary", line);
    if (auto *overview = dynamic_cast<OutputDetailView *>(plugin->Context()->ViewInfo.DetailView)) {
      overview->CMReloadView();
      for (const std::string &line : overview->Lines()) seen.emplace_back("overview", line);
    }
    for (const std::string &a : alerts) seen.emplace_back("alert", a);
    seen.emplace_back("log", log);
    for (Window *w : Application::Shared().Windows())
      ForEachView(w->ContentView(), [&](View *v) {
        seen.emplace_back("description", v->Description());
        if (auto *f = dynamic_cast<TextField *>(v); f && !f->IsSecure()) seen.emplace_back("text", f->StringValue());
        if (auto *t = dynamic_cast<TableView *>(v)) {
          t->ReloadData();
          for (int r = 0; r < t->NumberOfRows(); ++r)
            for (size_t c = 0; c < t->Columns().size(); ++c) seen.emplace_back("table", t->CellText(c, r));
        }
      });
    CFIndex n = CFDictionaryGetCount(Ticket());
    std::vector<const void *> keys(n), values(n);
    CFDictionaryGetKeysAndValues(Ticket(), keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i)
      seen.emplace_back("ticket", tessaro::ToUTF8(keys[i]) + "=" + tessaro::ToUTF8(values[i]));
    for (const std::string &folder : {machine.root(), std::filesystem::current_path().string() + "/_tssoap"}) {
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().filename() == "captured.log") continue;
        std::ifstream in(it->path(), std::ios::binary);
        seen.emplace_back("file " + it->path().string(),
                          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
      }
    }
    return seen;
  }

  // The clear text of an enciphered ticket value, with the key words in force.
  std::string Deciphered(CFStringRef key) {
    CFTypeRef v = CFDictionaryGetValue(Ticket(), key);
    if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return "<none>";
    CFStringRef custom = MyCopyCustomEncryptionKeyArgument(S());
    CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(key, static_cast<CFStringRef>(v), custom, S());
    std::string text = tessaro::ToUTF8(clear);
    if (clear) CFRelease(clear);
    if (custom) CFRelease(custom);
    return text;
  }

  std::vector<std::string> alerts;
  std::set<std::string> opened, secretFields;
};

TEST_F(SecretSweep, ASentinelPasswordTypedEverywhereShowsNowhere) {
  for (const char *model : {"V380", "V320", "V320s"}) {
    SCOPED_TRACE(model);
    model_ = model;
    alerts.clear(), opened.clear(), secretFields.clear();
    // The administrator dialog with the custom passphrase.
    ChooseVariant(machine, "Admin", "3M");
    SetListValues(AdminListPath(machine, model),
                  {{"PopupAuthentication", nullptr}, {"PopupAccountTrack", nullptr}, {"PopupSecurePrint", nullptr}});
    const std::string logPath = machine.root() + "/captured.log";
    std::string log;
    {
      CapturedOutput capture(logPath);
      Start();
      BecomeThePerson();
      SetTicket("OutputMethod", "Secure");
      SetTicket("TSAuthentication", "True");
      SetTicket("TSSection", "True");
      SetTicket("NameServerPublic", "False");
      std::string restoreError;
      ASSERT_TRUE(plugin->RestoreValues(&restoreError)) << restoreError;
      // Each dialog from the pane, and what shows after it (a later dialog,
      // the administrator's, may change what the summaries show).
      for (const PaneTableEntry &row : plugin->InUse()) {
        auto *sub = dynamic_cast<TSSubWindow *>(row.outlet);
        if (!sub) continue;
        sub->willShow(nullptr, NO);
        std::string error;
        plugin->SaveValues(&error);
        for (auto &[where, text] : Seen(""))
          EXPECT_FALSE(Leaks(text)) << "after " << tessaro::ToUTF8(row.kind) << ", in the " << where << ":\n" << text;
      }
      // Print time, with every pop-up the policies ask for.
      SetListValues(AdminListPath(machine, model), {{"PopupAuthentication", CFSTR("True")},
                                                    {"PopupAccountTrack", CFSTR("True")},
                                                    {"PopupSecurePrint", CFSTR("True")}});
      plugin->ShouldPrint();
      Application::Shared().SetModalHook(nullptr);
      log = capture.Restore();
    }
    // Every dialog with a secret field had the sentinel typed into it.
    for (const char *must :
         {"Popup1M:13007", "Popup1M:13016", "Authentication1M:9005", "AccountTrack1M:10004", "Admin3M:12013"})
      EXPECT_TRUE(secretFields.count(must)) << must;
    EXPECT_TRUE(secretFields.count("SecurePrint2M:16004") || secretFields.count("SecurePrint1M:4004") ||
                secretFields.count("SecurePrint1P:5006") || secretFields.count("SecurePrint1P:5002"));
    std::string typed = "opened: ";
    for (const std::string &o : opened) typed += o + " ";
    typed += "typed: ";
    for (const std::string &f : secretFields) typed += f + " ";
    // The name-server logins' passwords too (the dynamic 2M lays its entries
    // out from a stored description only, and V380 uses it).
    EXPECT_GE(secretFields.size(), model_ == "V380" ? 6u : 8u) << typed;
    for (auto &[where, text] : Seen(log))
      EXPECT_FALSE(Leaks(text)) << "after printing, in the " << where << ":\n" << text;
    // Only where the printer needs it: enciphered in the ticket.
    for (CFStringRef key : {CFSTR("SecureKey"), CFSTR("UserKey"), CFSTR("SectionKey")})
      EXPECT_EQ(Deciphered(key), kSentinel) << tessaro::ToUTF8(key);
    plugin->Stop();
    plugin.reset();
  }
}

}  // namespace
