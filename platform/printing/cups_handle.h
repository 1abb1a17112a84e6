// Ownership of libcups handles inside the Printing Manager stand-in.
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include <memory>

namespace pmimpl {

struct PPDFileDeleter {
  void operator()(ppd_file_t *ppd) const { ppdClose(ppd); }
};
using PPDFile = std::unique_ptr<ppd_file_t, PPDFileDeleter>;

}  // namespace pmimpl
