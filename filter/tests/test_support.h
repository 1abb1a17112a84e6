// Helpers of the filter's tests: private folders, a small property-list
// writer for table-file fixtures, and a runner for the built program.
#ifndef TESSARO_FILTER_TESTS_TEST_SUPPORT_H
#define TESSARO_FILTER_TESTS_TEST_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace filter_test {

inline std::string FixturePath(const std::string &name) {
  return std::string(TESSARO_SOURCE_ROOT) + "/filter/tests/fixtures/" + name;
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as empty text, just like a file with nothing in it.
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// mkdir makes one level at a time, so the path is built up piece by piece: "/a/b" gives "/", then
// "/a", then "/a/b".
inline void MakeDirs(const std::string &path) {
  std::string partial;
  std::stringstream parts(path);
  std::string piece;
  while (std::getline(parts, piece, '/')) {
    // Empty pieces come from a leading or a doubled slash; only the leading one adds to the path.
    if (piece.empty()) {
      partial = partial.empty() ? "/" : partial;
      continue;
    }
    partial += (partial.empty() || partial.back() == '/' ? "" : "/") + piece;
    // This fails for levels that already exist, such as /tmp, and the walk simply goes on to the
    // next piece.
    mkdir(partial.c_str(), 0700);
  }
}

// A folder that cannot be opened gives an empty list. The names come in readdir's order, which is
// not sorted.
inline std::vector<std::string> ListDir(const std::string &path) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(path.c_str())) {
    while (dirent *e = readdir(dir)) {
      std::string n = e->d_name;
      // RemoveTree recurses into every name returned here, so the folder itself and its parent
      // must stay out.
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
  }
  return names;
}

inline void RemoveTree(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link is removed itself and its target stays
  // untouched. A path that does not exist ends the call here.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken permissions away from the folder; without them its contents could be
    // neither listed nor deleted.
    chmod(path.c_str(), 0700);
    for (const std::string &n : ListDir(path)) RemoveTree(path + "/" + n);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// A private folder with root/ (TESSARO_SYSROOT), home/ and tmp/ (TMPDIR).
class Sandbox {
 public:
  Sandbox() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/filter-test.XXXXXX";
    const char *made = mkdtemp(pattern);
    base_ = made ? made : "";
    MakeDirs(PlistFolder());
    MakeDirs(Home());
    MakeDirs(Tmp());
  }
  ~Sandbox() { RemoveTree(base_); }
  // A copy would delete the same folder a second time, while the other object might still be using
  // it.
  Sandbox(const Sandbox &) = delete;
  Sandbox &operator=(const Sandbox &) = delete;

  const std::string &Base() const { return base_; }
  std::string Root() const { return base_ + "/root"; }
  std::string Home() const { return base_ + "/home"; }
  std::string Tmp() const { return base_ + "/tmp"; }
  std::string PlistFolder() const { return Root() + "/Library/Printers/TESSARO/V380/Plist"; }
  std::string TablePath() const { return PlistFolder() + "/FilterCustomize.plist"; }
  void WriteTable(const std::string &xml) const { WriteFile(TablePath(), xml); }

  // Points this process's TESSARO_SYSROOT, HOME and TMPDIR here.
  void UseInProcess() const {
    // These settings are process-wide and are not put back when the sandbox goes, so each test
    // that works in-process has to call this for its own sandbox.
    setenv("TESSARO_SYSROOT", Root().c_str(), 1);
    setenv("HOME", Home().c_str(), 1);
    setenv("TMPDIR", Tmp().c_str(), 1);
  }

 private:
  std::string base_;
};

// ---- Property-list writer -------------------------------------------------------
class Plist {
 public:
  static Plist Str(const std::string &s) { return Plist("<string>" + Escape(s) + "</string>"); }
  static Plist Int(long v) { return Plist("<integer>" + std::to_string(v) + "</integer>"); }
  static Plist Bool(bool v) { return Plist(v ? "<true/>" : "<false/>"); }
  static Plist Arr(const std::vector<Plist> &items) {
    std::string s = "<array>";
    for (const Plist &p : items) s += p.xml_;
    return Plist(s + "</array>");
  }
  static Plist Strs(const std::vector<std::string> &items) {
    std::vector<Plist> v;
    for (const std::string &s : items) v.push_back(Str(s));
    return Arr(v);
  }
  // A vector of pairs keeps the keys in the order given, where a map would sort them; tests rely
  // on this to list panels out of order.
  static Plist Dict(const std::vector<std::pair<std::string, Plist>> &entries) {
    std::string s = "<dict>";
    for (const auto &e : entries) s += "<key>" + Escape(e.first) + "</key>" + e.second.xml_;
    return Plist(s + "</dict>");
  }
  // Any value can be the root, which lets a test write a document whose root is an array.
  std::string Document() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" + xml_ + "</plist>\n";
  }
  const std::string &Xml() const { return xml_; }

 private:
  explicit Plist(std::string xml) : xml_(std::move(xml)) {}
  // Covers the characters that matter in element text. Quotes can stay as they are, because no
  // string is written into an attribute.
  static std::string Escape(const std::string &s) {
    std::string out;
    for (char c : s) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    return out;
  }
  // The finished XML of this one value, already escaped. Containers paste it in unchanged, so
  // escaping it again would spoil the nested tags.
  std::string xml_;
};

// A template entry {"Value", "Argument", "String"}.
inline Plist Entry(const std::string &value, const std::vector<std::string> &arguments,
                   const std::string &templateText) {
  return Plist::Dict({{"Value", Plist::Str(value)},
                      {"Argument", Plist::Strs(arguments)},
                      {"String", Plist::Str(templateText)}});
}

// An item {"PDL_Type", "Serial", "Syntax"}.
inline Plist Item(const std::string &type, long serial, const std::vector<Plist> &syntax) {
  return Plist::Dict({{"PDL_Type", Plist::Str(type)},
                      {"Serial", Plist::Int(serial)},
                      {"Syntax", Plist::Arr(syntax)}});
}

// ---- Running the program --------------------------------------------------------------
struct RunResult {
  int status = -1;      // exit status, or -1
  int signal = 0;       // terminating signal, or 0
  std::string out;
  std::string err;
};

struct RunRequest {
  std::vector<std::string> args;         // after argv[0]
  std::string input;                     // written to a file given as standard input
  std::map<std::string, std::string> env;
  bool noPpd = false;                    // leave PPD unset
  // > 0: no file the program writes may grow past this many bytes (a full
  // spool folder); standard output is then a pipe, which the limit spares.
  long fileSizeLimit = 0;
  bool inputOnPipe = false;  // standard input a pipe instead of the file
};

// Builds the null-terminated array that execve expects. The texts belong to storage, which must
// outlive the array, while the array itself is the caller's to delete[]. When storage grows, only
// the unique_ptrs move, so pointers already in the array stay valid.
inline char **MakeVector(const std::vector<std::string> &items,
                         std::vector<std::unique_ptr<char[]>> &storage) {
  auto vec = new char *[items.size() + 1];
  for (size_t i = 0; i < items.size(); ++i) {
    storage.emplace_back(new char[items[i].size() + 1]);
    memcpy(storage.back().get(), items[i].c_str(), items[i].size() + 1);
    vec[i] = storage.back().get();
  }
  vec[items.size()] = nullptr;
  return vec;
}

// Runs the built filter with a private environment (TESSARO_SYSROOT, HOME,
// TMPDIR of the sandbox, PPD of the fixture unless given), bounded in time.
inline RunResult RunFilter(const Sandbox &box, const RunRequest &request, int timeoutSeconds = 60) {
  RunResult result;
  // Gives each run its own .in, .out and .err files, so several runs in one sandbox do not
  // overwrite each other.
  static int counter = 0;
  std::string stem = box.Base() + "/run" + std::to_string(++counter);
  WriteFile(stem + ".in", request.input);
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"TESSARO_SYSROOT", box.Root()},
      {"HOME", box.Home()},
      {"TMPDIR", box.Tmp()},
  };
  if (!request.noPpd) env["PPD"] = FixturePath("tiny.ppd");
  // The child's environment is built from nothing, so this variable has to be handed on
  // explicitly.
  if (const char *strict = getenv("TESSARO_STRICT")) env["TESSARO_STRICT"] = strict;
  // Applied last, so a request can override any of the defaults, PPD included.
  for (const auto &e : request.env) env[e.first] = e.second;
  std::vector<std::string> envItems;
  for (const auto &e : env) envItems.push_back(e.first + "=" + e.second);
  std::vector<std::string> argItems = {TESSARO_FILTER_PROGRAM};
  argItems.insert(argItems.end(), request.args.begin(), request.args.end());

  std::vector<std::unique_ptr<char[]>> storage;
  char **argv = MakeVector(argItems, storage);
  char **envp = MakeVector(envItems, storage);
  // Both stay -1 when standard output goes to a file; the checks below use that to tell the two
  // ways apart.
  int pipeFds[2] = {-1, -1};
  if (request.fileSizeLimit > 0 && pipe(pipeFds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((stem + ".in").c_str(), O_RDONLY);
    if (request.inputOnPipe) {
      // As CUPS gives a filter its job after another filter: never seekable.
      int feed[2];
      if (pipe(feed) != 0) _exit(126);
      if (fork() == 0) {
        dup2(in, 0);
        dup2(feed[1], 1);
        close(feed[0]);
        execl("/bin/cat", "cat", static_cast<char *>(nullptr));
        _exit(127);
      }
      // The write end must be closed on this side, or the program would hold its own input open
      // and never see its end after cat has finished.
      close(feed[1]);
      close(in);
      in = feed[0];
    }
    int out = pipeFds[1] >= 0 ? pipeFds[1]
                              : open((stem + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((stem + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (request.fileSizeLimit > 0) {
      close(pipeFds[0]);
      // A write past the limit fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = static_cast<rlim_t>(request.fileSizeLimit);
      struct rlimit rl = {limit, limit};
      // Set once the output files are open. The limit and the ignored signal both survive execve,
      // and the limit holds for the .err file as well.
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    execve(argv[0], argv, envp);
    // Reached only when execve fails. _exit leaves out the exit handlers and stream buffers
    // inherited from the test process.
    _exit(127);
  }
  delete[] argv;
  delete[] envp;
  std::string piped;
  // While the parent kept this end open, the last read loop would never reach the end of the pipe.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  int status = 0;
  bool done = false;
  // 500 rounds of 2 ms make about a second, so the default of 60 gives 30000 rounds.
  for (int i = 0; i < timeoutSeconds * 500; ++i) {
    if (pipeFds[0] >= 0) {
      pollfd p = {pipeFds[0], POLLIN, 0};
      // Emptying the pipe during the wait keeps the program from blocking on a full one, which
      // would look like a timeout.
      while (poll(&p, 1, 0) > 0) {
        char buffer[65536];
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        piped.append(buffer, static_cast<size_t>(got));
      }
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
      break;
    }
    usleep(2000);
  }
  if (!done) {
    kill(pid, SIGKILL);
    // Waits for the killed child, so that no zombie is left and its status can be read below.
    waitpid(pid, &status, 0);
  }
  // A run that ended by a signal keeps status -1, so one killed at the timeout shows -1 together
  // with SIGKILL.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (pipeFds[0] >= 0) {
    char buffer[65536];
    ssize_t got;
    // Collects what was written between the last round and the exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      piped.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    result.out = piped;
  } else {
    result.out = ReadFile(stem + ".out");
  }
  result.err = ReadFile(stem + ".err");
  return result;
}

inline size_t CountOf(const std::string &text, const std::string &what) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace filter_test

#endif
