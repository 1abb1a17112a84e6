// Debug copies of SOAP traffic: off by default, private, secrets removed
// from the parsed tree before anything is written.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lapi_client.h"
#include "soap_request.h"

namespace {

struct DocFree {
  void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

bool Enabled() {
  const char *v = getenv("TESSARO_SOAP_DEBUG");
  return v && *v && strcmp(v, "0") != 0;
}

bool IsSecret(const xmlNode *n) {
  static const char *const names[] = {"Password", "TrackPassword", "AuthKey", "EncryptionWord"};
  for (const char *s : names) {
    if (xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(s)) == 0) return true;
  }
  return false;
}

void EmptySecrets(xmlNode *n) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (IsSecret(n)) {
      // Overwrite the text in place before the node lets it go.
      for (xmlNode *c = n->children; c; c = c->next) {
        if (c->content) LAPIWipe(c->content, static_cast<size_t>(xmlStrlen(c->content)));
      }
      xmlNodeSetContent(n, reinterpret_cast<const xmlChar *>(""));
      continue;
    }
    EmptySecrets(n->children);
  }
}

// The folder when it is ours alone: made 0700, not a link, owned by us.
bool PrivateFolder(const char *path) {
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

void mDebugFile(CFDataRef xml, const char *name) {
  if (!Enabled() || !xml || !name || strchr(name, '/')) return;
  const char *folder = "_tssoap";
  if (!PrivateFolder(folder)) return;
  // A copy that cannot be parsed cannot be cleaned, so it is not written.
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(reinterpret_cast<const char *>(CFDataGetBytePtr(xml)),
                                                     static_cast<int>(CFDataGetLength(xml)), nullptr, nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || doc->intSubset) return;
  EmptySecrets(xmlDocGetRootElement(doc.get()));
  xmlChar *out = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc.get(), &out, &size);
  if (!out) return;
  std::string final = std::string(folder) + "/" + name;
  std::string temp = final + ".XXXXXX";
  int fd = mkstemp(temp.data());  // exclusive, 0600
  bool ok = fd >= 0;
  for (int off = 0; ok && off < size;) {
    ssize_t n = write(fd, out + off, static_cast<size_t>(size - off));
    if (n <= 0) ok = false;
    else off += static_cast<int>(n);
  }
  if (fd >= 0) ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), final.c_str()) == 0;
  if (!ok && fd >= 0) unlink(temp.c_str());
  xmlFree(out);
}
