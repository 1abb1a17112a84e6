/*
 * Turns the command line into an Options value, or refuses it as a whole. ParseOptions walks the
 * arguments, passes structured values to ParseAction and ParsePreset, and fills a local copy that
 * reaches the caller only after the final checks. Actions go to the main pane unless a dialog is
 * open, in which case they gather in a pending Answer until its button is given.
 */
#include "host_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pdehost {

namespace {

// "TSFx:100=3" -> signature 'TSFx', id 100, value 3 (or the text after "=").
bool ParseAction(const char *text, bool check, bool type, Action *out) {
  const char *colon = std::strchr(text, ':');
  const char *equal = colon ? std::strchr(colon, '=') : nullptr;
  // The first colon must follow exactly four characters, which make up the signature.
  if (!colon || !equal || colon - text != 4) return false;
  char *end = nullptr;
  long id = std::strtol(colon + 1, &end, 10);
  // The number must end right at the equals sign: in "TSFx:100=3" strtol stops there, while
  // "TSFx:10a=3" stops at the "a" and is refused. The upper bound keeps the id within SInt32.
  if (end != equal || end == colon + 1 || id < 0 || id > 0x7fffffffL) return false;
  Action a;
  a.check = check;
  a.type = type;
  a.signature = TESSARO_FOURCC(text[0], text[1], text[2], text[3]);
  a.id = static_cast<SInt32>(id);
  if (type) {
    // Text is taken as it stands after the first equals sign; it may be empty or contain more of
    // them.
    a.text = equal + 1;
  } else {
    long value = std::strtol(equal + 1, &end, 10);
    if (end == equal + 1 || *end != '\0' || value < 0 || value > 0x7fffffffL || (check && value > 1)) return false;
    a.value = static_cast<SInt32>(value);
  }
  *out = a;
  return true;
}

// "TSDuplex=BookletL": a PPD keyword and a choice, neither empty.
bool ParsePreset(const std::string &text, std::pair<std::string, std::string> *out) {
  // Only the first equals sign splits, so a choice may contain others.
  size_t equal = text.find('=');
  if (equal == 0 || equal == std::string::npos || equal + 1 == text.size()) return false;
  *out = {text.substr(0, equal), text.substr(equal + 1)};
  return true;
}

}  // namespace

bool Options::UsesCocoaOptions() const {
  if (print || !answers.empty()) return true;
  // Actions inside dialogs need no look here: they live in answers, and any answer has already
  // returned true.
  for (const Action &a : actions)
    if (a.type) return true;
  return false;
}

void PrintUsage() {
  std::fprintf(stderr,
               "usage: pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name>\n"
               "               [--device-uri <uri>] [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]...\n"
               "               [--order standard|reopen|summary-first|preset-sync|cancel]\n"
               "               [--preset KEY=CHOICE]... [--snapshot FILE.png]\n"
               "       64-bit panels also: [--type SIG:ID=TEXT]... [--print]\n"
               "               [--in WINDOW [--choose|--check|--type ...]... [--snapshot FILE.png]]\n"
               "               [--answer WINDOW=OK|Cancel]...\n");
}

bool ParseOptions(int argc, char **argv, Options *out) {
  Options o;
  // Between "--in WINDOW" and its "--answer", actions belong to that dialog.
  Answer *open = nullptr;
  // Lives outside the loop because open points to it across several arguments.
  Answer pending;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--print") {
      o.print = true;
      continue;
    }
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!next) return false;
    Action action;
    std::pair<std::string, std::string> entry;
    std::vector<Action> &actions = open ? open->actions : o.actions;
    // Value checks are part of the conditions, so a known option with a bad value falls through to
    // the last branch and is refused like an unknown one.
    if (arg == "--bundle") {
      o.bundle = next;
    } else if (arg == "--ppd") {
      o.queue.ppdPath = next;
    } else if (arg == "--queue") {
      o.queue.name = next;
    } else if (arg == "--device-uri") {
      o.queue.deviceURI = next;
    } else if ((arg == "--choose" || arg == "--check" || arg == "--type") &&
               ParseAction(next, arg == "--check", arg == "--type", &action)) {
      actions.push_back(action);
    } else if (arg == "--order" && OrderFromName(next, &o.order)) {
    } else if (arg == "--preset" && ParsePreset(next, &entry)) {
      o.preset.push_back(entry);
    } else if (arg == "--snapshot" && *next) {
      (open ? open->snapshot : o.snapshot) = next;
    } else if (arg == "--in" && *next && !open) {
      // An --in while another dialog is open does not match this branch and is refused.
      pending = Answer{next, "", {}, ""};
      open = &pending;
    } else if (arg == "--answer" && std::strchr(next, '=') && std::strchr(next, '=') != next) {
      std::string a = next;
      std::string window = a.substr(0, a.find('=')), button = a.substr(a.find('=') + 1);
      if (button != "OK" && button != "Cancel") return false;
      // An open dialog can be closed only by an answer for the same window.
      if (open && open->window != window) return false;
      // "--in Setup --check TSFx:3=1 --answer Setup=OK" yields one Answer with one action and the
      // button OK. Without --in, the answer has just a window and a button.
      Answer answer = open ? std::move(pending) : Answer{window, "", {}, ""};
      answer.button = button;
      o.answers.push_back(std::move(answer));
      open = nullptr;
    } else {
      return false;
    }
    // Steps over the value just used; --print takes none and skips this.
    ++i;
  }
  // A dialog's actions without its answer.
  if (open) return false;
  if (o.bundle.empty() || o.queue.ppdPath.empty() || o.queue.name.empty()) return false;
  // A preset only means something to the order that syncs from it.
  if (!o.preset.empty() && o.order != Order::kPresetSync) return false;
  *out = std::move(o);
  return true;
}

}  // namespace pdehost
