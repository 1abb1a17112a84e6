// The diagnostic hook: every report of the filter becomes one CUPS-style
// line on standard error, which the printing system files in its log.
#include "filter_state.h"

#include <string.h>

#include <string>

namespace {

std::string Trimmed(const char *text) {
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' ||
                        s.back() == '\t')) {
    s.pop_back();
  }
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
  s.erase(0, i);
  // A report is one line: later line ends would start lines CUPS misreads.
  for (char &c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

bool gFailureReported = false;

}  // namespace

bool bFailureReported(void) { return gFailureReported; }

void vDebugMessage(const char *text) {
  if (text == nullptr) return;
  std::string s = Trimmed(text);
  const char *prefix = "DEBUG: ";
  size_t at;
  if ((at = s.find("ERROR:")) != std::string::npos) {
    prefix = "ERROR: ";
    s.erase(0, at + 6);
  } else if ((at = s.find("<FATAL>")) != std::string::npos) {
    prefix = "ERROR: ";
    s.erase(0, at + 7);
  } else if ((at = s.find("<WARNING>")) != std::string::npos) {
    prefix = "WARNING: ";
    s.erase(0, at + 9);
  } else if (s.rfind("[Filter] - ", 0) == 0) {
    s.erase(0, 11);
  }
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (prefix[0] == 'E') gFailureReported = true;
  std::string line = std::string(prefix) + s + "\n";
  fflush(stdout);
  fputs(line.c_str(), stderr);
  fflush(stderr);
}

void vWaitingGdbAttach(void) {}
void vDebugJaguar(void) {}
