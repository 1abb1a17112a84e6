// Fuzz target: the answers the device link takes from the printer. The
// input is an SNMP response PDU; the library decodes it, the link stores
// each value as a read would, and the model's condition tables judge the
// answers. Beyond "no crash":
// - a stored value stays inside its buffer (heap buffers of the exact size)
//   and ends with a 0 byte: an OCTET STRING as its first bytes, an OBJECT
//   IDENTIFIER as dotted text that reads back as the same identifier when
//   it fits, appended to what the buffer held;
// - an INTEGER is stored as the answer's value;
// - a condition table names one of its own items or none.
#include <cstdlib>
#include <string>
#include <vector>

#include "cf_ref.h"
#include "fuzz_support.h"
#include "mib_tables.h"
#include "netsnmp_handle.h"
#include "snmp_get.h"

namespace {

using tessaro::CFRef;

std::vector<MibConditionTable *> &Tables() {
  static std::vector<MibConditionTable *> *tables = [] {
    auto *list = new std::vector<MibConditionTable *>;
    const std::string text = fuzzsupport::ReadFile(TESSARO_MODEL_DIR "/Plist/PDECustomize.plist");
    auto data =
        CFRef<CFDataRef>::Adopt(fuzzsupport::NewData(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    auto root = CFRef<CFPropertyListRef>::Adopt(
        CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
    FUZZ_CHECK(root && CFGetTypeID(root.get()) == CFDictionaryGetTypeID());
    auto info = static_cast<CFDictionaryRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(root.get()), CFSTR("PrinterInfo")));
    auto mib = static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, CFSTR("MIB")));
    FUZZ_CHECK(mib != nullptr);
    const CFIndex count = CFDictionaryGetCount(mib);
    std::vector<const void *> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(mib, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
      std::string name;
      if (!tessaro::ToUTF8(static_cast<CFStringRef>(keys[i]), &name)) continue;
      if (MibConditionTable *t = MibConditionTableCreate(static_cast<CFDictionaryRef>(values[i]), name.c_str(), false))
        list->push_back(t);
    }
    FUZZ_CHECK(!list->empty());
    return list;
  }();
  return *tables;
}

// The identifier's dotted text read back.
std::vector<unsigned long> ReadDotted(const std::string &text) {
  std::vector<unsigned long> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    parts.push_back(std::strtoul(text.substr(at, dot - at).c_str(), nullptr, 10));
    at = dot + 1;
  }
  return parts;
}

void CheckStore(const netsnmp_variable_list *var) {
  const MibValueType type = var->type;
  for (size_t size : {size_t{1}, size_t{4}, size_t{9}, size_t{kMibAnswerSize}}) {
    for (const char *held : {"", "1.3."}) {
      if (type != kMibValueObjectIdentifier && held[0] != 0) continue;
      if (type == kMibValueInteger && size < sizeof(SInt32)) continue;  // the read refuses those
      const size_t heldLength = std::min(strlen(held), size - 1);
      std::vector<char> out(size, 0);
      memcpy(out.data(), held, heldLength);
      PdeSnmpStoreValue(var, type, out.data(), out.size());
      if (type == kMibValueInteger) {
        SInt32 value;
        memcpy(&value, out.data(), sizeof value);
        FUZZ_CHECK(value == static_cast<SInt32>(*var->val.integer));
        continue;
      }
      FUZZ_CHECK(memchr(out.data(), 0, size) != nullptr);
      const size_t length = strlen(out.data());
      if (type == kMibValueOctetString) {
        FUZZ_CHECK(length <= var->val_len && length <= size - 1);
        FUZZ_CHECK(memcmp(out.data(), var->val.string, strnlen(out.data(), size)) == 0);
        continue;
      }
      FUZZ_CHECK(memcmp(out.data(), held, heldLength) == 0);
      const std::string text(out.data() + heldLength, length - heldLength);
      const size_t count = var->val_len / sizeof(oid);
      if (length + 1 < size && count > 0) {
        // It fitted whole: the text is the identifier.
        const std::vector<unsigned long> parts = ReadDotted(text);
        FUZZ_CHECK(parts.size() == count);
        for (size_t i = 0; i < count; ++i) FUZZ_CHECK(parts[i] == var->val.objid[i]);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<MibConditionTable *> &tables = Tables();
  std::vector<u_char> bytes(data, data + size);
  netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  FUZZ_CHECK(pdu != nullptr);
  size_t length = bytes.size();
  std::vector<MibAnswer> answers(8, MibAnswer{});
  if (snmp_pdu_parse(pdu, bytes.data(), &length) == 0) {
    size_t j = 0;
    for (const netsnmp_variable_list *var = pdu->variables; var != nullptr && j < 64; var = var->next_variable, ++j) {
      if (var->type != kMibValueInteger && var->type != kMibValueOctetString && var->type != kMibValueObjectIdentifier)
        continue;
      CheckStore(var);
      if (j >= answers.size()) continue;
      answers[j].present = true;
      PdeSnmpStoreValue(var, var->type, answers[j].bytes, sizeof answers[j].bytes);
    }
  }
  for (const MibConditionTable *table : tables) {
    std::vector<MibAnswer> forTable = answers;
    if (static_cast<size_t>(table->oidCount) > forTable.size()) forTable.resize(table->oidCount, MibAnswer{});
    const char *name = MibConditionTableFirstHoldingItem(table, forTable.data());
    if (name == nullptr) continue;
    bool own = false;
    for (SInt32 i = 0; i < table->itemCount; ++i) own = own || name == table->items[i].Name;
    FUZZ_CHECK(own);
  }
  snmp_free_pdu(pdu);
  return 0;
}
