// Ownership of net-snmp handles inside the device link.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <strings.h>

#include <memory>

namespace deviceimpl {

// Community bytes a PDU carries are wiped before the PDU goes.
inline void WipeCommunity(netsnmp_pdu *pdu) {
  if (pdu && pdu->community && pdu->community_len) explicit_bzero(pdu->community, pdu->community_len);
}

struct PduDeleter {
  void operator()(netsnmp_pdu *pdu) const {
    WipeCommunity(pdu);
    snmp_free_pdu(pdu);
  }
};
using Pdu = std::unique_ptr<netsnmp_pdu, PduDeleter>;

// A session of the library's session list (snmp_open).
struct SessionDeleter {
  void operator()(netsnmp_session *ss) const {
    if (ss->community && ss->community_len) explicit_bzero(ss->community, ss->community_len);
    snmp_close(ss);
  }
};
using Session = std::unique_ptr<netsnmp_session, SessionDeleter>;

}  // namespace deviceimpl
