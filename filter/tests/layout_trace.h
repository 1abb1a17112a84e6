// Test helpers of the re-layouts: a spooled document held in memory, the
// job's options, and a compact trace of what a re-layout wrote.
#ifndef TESSARO_FILTER_TESTS_LAYOUT_TRACE_H
#define TESSARO_FILTER_TESTS_LAYOUT_TRACE_H

#include <cups/cups.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace layout_test {

// A spooled document of `pages` pages, each body carrying "(body k) pop".
inline std::string SpooledDocument(int pages, bool trailer = true) {
  std::string s =
      "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS-Adobe-3.0\n"
      "%%Creator: pstops\n%%Pages: (atend)\n%%EndComments\n%%BeginProlog\n/p 1 def\n"
      "%%EndProlog\n%%BeginSetup\n/s 1 def\n%%EndSetup\n";
  for (int i = 1; i <= pages; ++i) {
    s += "%%Page: " + std::to_string(i) + " " + std::to_string(i) + "\n(body " +
         std::to_string(i) + ") pop\nshowpage\n";
  }
  if (trailer) s += "%%Trailer\n%%EOF\n";
  return s + "\x1b%-12345X@PJL EOJ\n@PJL ECHO EOJ\n\x1b%-12345X";
}

class Options {
 public:
  explicit Options(const std::string &text) {
    count_ = cupsParseOptions(("media=Custom.595x842 " + text).c_str(), 0, &options_);
  }
  ~Options() { cupsFreeOptions(count_, options_); }
  Options(const Options &) = delete;
  Options &operator=(const Options &) = delete;
  int count() const { return count_; }
  cups_option_t *options() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t *options_ = nullptr;
};

// Input stream over bytes, output collected in memory.
class Streams {
 public:
  explicit Streams(std::string input) : input_(std::move(input)) {
    in_ = fmemopen(input_.data(), input_.size(), "r");
    out_ = open_memstream(&data_, &size_);
  }
  ~Streams() {
    fclose(in_);
    fclose(out_);
    free(data_);
  }
  Streams(const Streams &) = delete;
  Streams &operator=(const Streams &) = delete;
  FILE *in() { return in_; }
  FILE *out() { return out_; }
  std::string Output() {
    fflush(out_);
    return std::string(data_, size_);
  }

 private:
  std::string input_;
  FILE *in_ = nullptr;
  FILE *out_ = nullptr;
  char *data_ = nullptr;
  size_t size_ = 0;
};

// One token per event: a page body "k", a sheet side ending "|", paper
// source "T<position>" (Tauto, Tmanual), "plain" media, duplex "D+"/"D-",
// tumble "t+"/"t-", and with labels "L<label>" for each "%%Page:" line.
inline std::string Trace(const std::string &output, bool labels = false) {
  std::istringstream lines(output);
  std::string line, trace;
  auto add = [&](const std::string &token) { trace += (trace.empty() ? "" : " ") + token; };
  while (std::getline(lines, line)) {
    if (line.rfind("(body ", 0) == 0) {
      add(line.substr(6, line.find(')') - 6));
    } else if (line == "ESPshowpage") {
      add("|");
    } else if (labels && line.rfind("%%Page: ", 0) == 0) {
      add(std::string("L").append(line, 8, line.rfind(' ') - 8));
    } else if (line.find("/MediaPosition null") != std::string::npos) {
      add("Tauto");
    } else if (line.find("/ManualFeed true") != std::string::npos) {
      add("Tmanual");
    } else if (line.find("/MediaPosition ") != std::string::npos &&
               line.find(">>setpagedevice") != std::string::npos) {
      size_t at = line.find("/MediaPosition ") + 15;
      add(std::string("T").append(line, at, line.find('>') - at));
    } else if (line == "<</MediaType (plain)>>setpagedevice") {
      add("plain");
    } else if (line == "<</Duplex true>>setpagedevice") {
      add("D+");
    } else if (line == "<</Duplex false>>setpagedevice") {
      add("D-");
    } else if (line == "<</Tumble true>>setpagedevice") {
      add("t+");
    } else if (line == "<</Tumble false>>setpagedevice") {
      add("t-");
    }
  }
  return trace;
}

// The DSC page comments of a layout's output: the ordinals of its "%%Page:"
// lines, the counts of its "%%Pages:" lines other than "(atend)", and the
// sheet sides it ends (ESPshowpage lines).
struct DscPages {
  std::vector<int> ordinals, counts;
  int sides = 0;
};

inline DscPages ReadDscPages(const std::string &output) {
  DscPages d;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("%%Page: ", 0) == 0) d.ordinals.push_back(std::stoi(line.substr(line.rfind(' '))));
    if (line.rfind("%%Pages: ", 0) == 0 && line != "%%Pages: (atend)") {
      d.counts.push_back(std::stoi(line.substr(9)));
    }
    if (line == "ESPshowpage") ++d.sides;
  }
  return d;
}

// Sides 1..count, numbered as the DSC wants them.
inline std::vector<int> Ordinals(int count) {
  std::vector<int> v;
  for (int i = 1; i <= count; ++i) v.push_back(i);
  return v;
}

inline bool EndsWithJobEnd(const std::string &output) {
  const std::string end = "@PJL EOJ\n@PJL ECHO EOJ\n\x1b%-12345X";
  return output.size() >= end.size() && output.compare(output.size() - end.size(), end.size(), end) == 0;
}

}  // namespace layout_test

#endif
