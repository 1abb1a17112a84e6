// The printer's colour profile table read from Debian's snmpd (started by
// tests/snmp/snmp-agent-run with data/profile-table.txt) into the store.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "device_test_support.h"
#include "profile_store.h"

namespace {

class ProfileFetch : public devicetest::DeviceMachine {
 protected:
  void SetUp() override {
    const char *a = getenv("TESSARO_SNMP_AGENT");
    const char *c = getenv("TESSARO_SNMP_COMMUNITY");
    if (!a || !c) GTEST_SKIP() << "no agent: run through snmp-agent-run";
    agent_ = a;
    DeviceMachine::SetUp();
    // The pass script starts a program per answer: give a loaded machine room.
    WriteCustomize({1000, 3}, -1);
    OpenPrinter("lpd://" + agent_ + "/queue");
    SetCommunity(c);
    store_ = static_cast<ProfileContext *>(calloc(1, sizeof(ProfileContext)));
    store_->mibEnabled = true;
    ProfileContextResetUsableProfiles(store_);
    ProfileContextResetDriverProfiles(store_);
    // Destination: printer profiles in CMYK; RGB sources: monitor profiles.
    store_->kindRules[0] = {1, {2}, 1, {6}};
    store_->kindRules[1] = {1, {3}, 1, {10}};
    store_->kindRules[2] = {1, {3}, 1, {10}};
    strcpy(store_->sourceNames[1], "ROM");
    strcpy(store_->sourceNames[2], "Disk");
    strcpy(store_->sourceNames[4], "disk");
  }
  void TearDown() override {
    if (store_) {
      ProfileContextResetMIBProfiles(store_);
      ProfileContextResetUsableProfiles(store_);
      ProfileContextResetDriverProfiles(store_);
      free(store_);
    }
    DeviceMachine::TearDown();
  }
  void UseTable(int table) {
    for (int column = 0; column < kProfileOidCount; ++column) {
      // The store's columns in its own order, the fixture's by number.
      static const int kFixtureColumn[kProfileOidCount] = {1, 6, 4, 5, 2, 3, 7};
      snprintf(store_->baseOids[column], kProfileOidSize, "1.3.6.1.4.1.55555.7.%d.%d", table,
               kFixtureColumn[column]);
    }
  }
  SInt32 Usable(SInt32 kind) { return UserProfileTableGetCount(ProfileContextGetUsableProfileTable(store_, kind)); }

  std::string agent_;
  ProfileContext *store_ = nullptr;
};

TEST_F(ProfileFetch, ReadsTheWholeTableAndSortsItByKind) {
  UseTable(1);
  ASSERT_TRUE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  EXPECT_EQ(store_->rowCount, 20);
  EXPECT_STREQ(store_->rows[0].name, "Printer1");
  EXPECT_EQ(store_->rows[0].location, CFSTR("ROM"));
  EXPECT_EQ(store_->rows[3].location, CFSTR("Disk"));
  // Rows 1-3 are in ROM and never offered; of 4..20 the odd ones are
  // printer profiles (destination and simulation), the even ones monitor profiles.
  EXPECT_EQ(Usable(kProfileKindDestination), 8);
  EXPECT_EQ(Usable(kProfileKindSimulation), 8);
  EXPECT_EQ(Usable(kProfileKindRGBColor), 9);
}

// A printer with fewer than 20 profiles: the rows before the first one it
// does not have are kept.
TEST_F(ProfileFetch, KeepsTheRowsBeforeTheFirstMissingOne) {
  UseTable(2);
  ASSERT_TRUE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  EXPECT_EQ(store_->rowCount, 7);
  EXPECT_EQ(store_->rows[6].location, CFSTR("Disk"));  // "disk" takes the table's own form
}

TEST_F(ProfileFetch, LongOrDirtyNamesStayWithinTheirField) {
  UseTable(3);
  ASSERT_TRUE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  ASSERT_EQ(store_->rowCount, 1);
  const std::string name = store_->rows[0].name;
  EXPECT_LT(name.size(), sizeof store_->rows[0].name);
  EXPECT_EQ(name.find_first_of("\x01\t"), std::string::npos);
  EXPECT_EQ(name.rfind(std::string(30, 'N'), 0), 0u);
  EXPECT_TRUE(store_->rows[0].nameString != nullptr);
}

// A wrong answer, a Cancel or a silent printer keeps nothing, and every
// registered profile counts as the user's own again.
TEST_F(ProfileFetch, FailuresKeepNothing) {
  UserProfileTable *driver = ProfileContextGetDriverProfileTable(store_, kProfileKindDestination);
  UserProfileTableAddItemWithParam(driver, kProfileOriginDevice, CFSTR("prt5.icc"), CFSTR("Printer5"), CFSTR("Disk"));

  UseTable(4);
  EXPECT_FALSE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  EXPECT_EQ(store_->rowCount, 0);
  EXPECT_EQ(driver->items[0].origin, kProfileOriginUser);

  UseTable(1);
  WaitDialog wait{};
  wait.status.store(2001);  // Cancel pressed
  EXPECT_FALSE(ProfileContextGetMibProfilesArgument(store_, session, &wait));
  EXPECT_EQ(store_->rowCount, 0);
  EXPECT_EQ(Usable(kProfileKindDestination), 0);

  OpenPrinter("lpd://127.0.0.1:9/queue");  // nothing answers there
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(store_->rowCount, 0);
}

// A profile the user registered and the printer holds becomes a device entry
// and is not offered twice.
TEST_F(ProfileFetch, RegisteredProfileThePrinterHoldsIsADeviceEntry) {
  UseTable(1);
  UserProfileTable *driver = ProfileContextGetDriverProfileTable(store_, kProfileKindDestination);
  UserProfileTableAddItemWithParam(driver, kProfileOriginUser, CFSTR("prt5.icc"), CFSTR("Printer5"), CFSTR("Disk"));
  ASSERT_TRUE(ProfileContextGetMibProfilesArgument(store_, session, nullptr));
  EXPECT_EQ(driver->items[0].origin, kProfileOriginDevice);
  EXPECT_EQ(Usable(kProfileKindDestination), 7);
}

}  // namespace
