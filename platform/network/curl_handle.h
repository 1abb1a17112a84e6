// Owners of the libcurl handles the network stand-in holds.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace tsnet {

struct CurlFree {
  void operator()(CURL *p) const { curl_easy_cleanup(p); }
};
struct CurlListFree {
  void operator()(curl_slist *p) const { curl_slist_free_all(p); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;
using CurlListPtr = std::unique_ptr<curl_slist, CurlListFree>;

}  // namespace tsnet
