// Fuzz target: the whole filter over a job, in every layout. The input's
// first line is the job's CUPS option text (booklet, poster, covers,
// interleave, N-up, ...), the rest is the document; the filter runs with the
// model's PPD and table file, one child process per input. Beyond "no
// crash", whatever the document holds:
// - status 0 with no "ERROR:" line, or status 1 with one;
// - a failed job carries no job end: half a job never looks finished;
// - a job the filter wrapped ends with its job end, and holds exactly one
//   when the document has none of its own;
// - the header holds only "@PJL" lines with their quotes paired, so no
//   option value smuggles a command into it;
// - no spool file is left behind.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "child_run.h"
#include "driver.h"
#include "fuzz_support.h"

namespace {

const std::string kUel = "\x1b%-12345X";
const std::string kJobLine = kUel + "@PJL JOB\n";
const std::string kEnter = "@PJL ENTER LANGUAGE = POSTSCRIPT\n";
const std::string kJobEnd = kUel + "@PJL EOJ\n@PJL ECHO EOJ\n" + kUel;

size_t CountOf(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool FolderIsEmpty(const std::string &path) {
  DIR *dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (struct dirent *e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  return empty;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsupport::Machine &machine = fuzzsupport::Machine::Get();
  static const std::string work = [&] {
    const std::string folder = machine.root() + "/job";
    mkdir(folder.c_str(), 0700);
    return folder;
  }();
  static const std::string spool = machine.tmp();

  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t lineEnd = input.find('\n');
  std::string options = input.substr(0, lineEnd == std::string::npos ? input.size() : lineEnd);
  const std::string document = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
  // The option text is one argument; a job never wakes a printer here.
  options = options.substr(0, strnlen(options.c_str(), options.size()));
  for (size_t at; (at = options.find("WoLEnable")) != std::string::npos;) options[at + 3] = '_';

  const std::string documentPath = work + "/document";
  fuzzsupport::WriteFile(documentPath, document);
  setenv("PPD", TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd", 1);
  fuzzsupport::ChildResult r = fuzzsupport::RunInChild(work, [&] {
    std::string args[] = {"psToTSZelPS", "17", "user", "title", "1", options, documentPath};
    char *argv[8];
    for (int i = 0; i < 7; ++i) argv[i] = args[i].data();
    argv[7] = nullptr;
    return FilterMain(7, argv);
  });

  FUZZ_CHECK(r.status == 0 || r.status == 1);
  const bool errorLine = r.err.rfind("ERROR:", 0) == 0 || r.err.find("\nERROR:") != std::string::npos;
  FUZZ_CHECK(errorLine == (r.status == 1));
  FUZZ_CHECK(FolderIsEmpty(spool));
  if (r.status == 1) {
    FUZZ_CHECK(r.out.find("@PJL EOJ") == std::string::npos || document.find("EOJ") != std::string::npos);
    return 0;
  }
  if (r.out.rfind(kJobLine, 0) == 0 && document.find("%-12345X") == std::string::npos) {
    // A bare document: the filter opened the job and owes its one end.
    FUZZ_CHECK(r.out.size() >= kJobEnd.size());
    FUZZ_CHECK(r.out.compare(r.out.size() - kJobEnd.size(), kJobEnd.size(), kJobEnd) == 0);
    if (document.find("EOJ") == std::string::npos) FUZZ_CHECK(CountOf(r.out, "@PJL EOJ") == 1);
    const size_t enter = r.out.find(kEnter);
    FUZZ_CHECK(enter != std::string::npos);
    fuzzsupport::CheckPjlHeader(r.out.substr(kJobLine.size(), enter - kJobLine.size()));
  }
  return 0;
}
