#include "host_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pdehost {

namespace {

// "TSFx:100=3" -> signature 'TSFx', id 100, value 3.
bool ParseAction(const char *text, bool check, Action *out) {
  const char *colon = std::strchr(text, ':');
  const char *equal = colon ? std::strchr(colon, '=') : nullptr;
  if (!colon || !equal || colon - text != 4) return false;
  char *end = nullptr;
  long id = std::strtol(colon + 1, &end, 10);
  if (end != equal || id < 0 || id > 0x7fffffffL) return false;
  long value = std::strtol(equal + 1, &end, 10);
  if (*end != '\0' || value < 0 || value > 0x7fffffffL || (check && value > 1)) return false;
  out->check = check;
  out->signature = TESSARO_FOURCC(text[0], text[1], text[2], text[3]);
  out->id = static_cast<SInt32>(id);
  out->value = static_cast<SInt32>(value);
  return true;
}

// "TSDuplex=BookletL": a PPD keyword and a choice, neither empty.
bool ParsePreset(const std::string &text, std::pair<std::string, std::string> *out) {
  size_t equal = text.find('=');
  if (equal == 0 || equal == std::string::npos || equal + 1 == text.size()) return false;
  *out = {text.substr(0, equal), text.substr(equal + 1)};
  return true;
}

}  // namespace

void PrintUsage() {
  std::fprintf(stderr,
               "usage: pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name>\n"
               "               [--device-uri <uri>] [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]...\n"
               "               [--order standard|reopen|summary-first|preset-sync|cancel]\n"
               "               [--preset KEY=CHOICE]... [--snapshot FILE.png]\n");
}

bool ParseOptions(int argc, char **argv, Options *out) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!next) return false;
    Action action;
    std::pair<std::string, std::string> entry;
    if (arg == "--bundle") {
      o.bundle = next;
    } else if (arg == "--ppd") {
      o.queue.ppdPath = next;
    } else if (arg == "--queue") {
      o.queue.name = next;
    } else if (arg == "--device-uri") {
      o.queue.deviceURI = next;
    } else if ((arg == "--choose" || arg == "--check") && ParseAction(next, arg == "--check", &action)) {
      o.actions.push_back(action);
    } else if (arg == "--order" && OrderFromName(next, &o.order)) {
    } else if (arg == "--preset" && ParsePreset(next, &entry)) {
      o.preset.push_back(entry);
    } else if (arg == "--snapshot" && *next) {
      o.snapshot = next;
    } else {
      return false;
    }
    ++i;
  }
  if (o.bundle.empty() || o.queue.ppdPath.empty() || o.queue.name.empty()) return false;
  // A preset only means something to the order that syncs from it.
  if (!o.preset.empty() && o.order != Order::kPresetSync) return false;
  *out = std::move(o);
  return true;
}

}  // namespace pdehost
