/*
 * Checks the lookup that turns a manufacturer and model name into a row index, and the getters
 * that take this index to give the job ticket key and cipher selectors. The first test pins which
 * name belongs to which index, and the second walks the same indexes, so reordering the table
 * breaks both.
 */
#include <gtest/gtest.h>

#include "models.h"
#include "test_support.h"

namespace {

TEST(ModelTableTest, ExactMatchOnly) {
  struct Case {
    const char *manufacturer, *model;
    bool supported;
    SInt32 index;
  };
  const Case cases[] = {
      {"TESSARO", "TESSARO veltra V380", true, 0},
      {"TESSARO", "TESSARO veltra V320", true, 1},
      {"TESSARO", "TESSARO veltra V320s", true, 2},  // not the V320 row by prefix
      {"TESSARO", "TESSARO veltra V320 ", false, -1},
      {"TESSARO", "TESSARO veltra V3", false, -1},
      {"TESSARO", "tessaro veltra v380", false, -1},
      {"Tessaro", "TESSARO veltra V380", false, -1},
      {"TESSARO ", "TESSARO veltra V380", false, -1},
      {"", "TESSARO veltra V380", false, -1},
      {"TESSARO", "", false, -1},
      {nullptr, "TESSARO veltra V380", false, -1},
      {"TESSARO", nullptr, false, -1},
  };
  for (const auto &c : cases) {
    // The start value 99 shows that a miss writes -1 instead of leaving the caller's variable
    // alone.
    SInt32 index = 99;
    EXPECT_EQ(static_cast<bool>(MyPPDModelIsSupported(c.manufacturer, c.model, &index)), c.supported)
        << (c.model ? c.model : "(null)");
    EXPECT_EQ(index, c.index) << (c.model ? c.model : "(null)");
    EXPECT_EQ(static_cast<bool>(MyPPDModelIsSupported(c.manufacturer, c.model, nullptr)), c.supported);
  }
}

TEST(ModelTableTest, RowsGiveKeysAndCipherSelectors) {
  const char *keys[] = {"V380", "V320", "V320s"};
  for (SInt32 i = 0; i < kMyPrinterModelCount; ++i) {
    EXPECT_EQ(Shown(MyPPDModelGetJobTicketKey(i)), keys[i]);
    EXPECT_EQ(MyPPDModelGetEncryptionType(i), kMyEncryptionTypeAES);
    EXPECT_EQ(MyPPDModelGetEncryptionKeyID(i), i);
    EXPECT_EQ(MyPPDModelGetEncryptionModelID(i), i);
  }
  // The array holds one row more than the count, with null names, so a scan can also stop at the
  // first null.
  EXPECT_EQ(kMyPrinterModels[kMyPrinterModelCount].manufacturer, nullptr);
  EXPECT_EQ(kMyPrinterModels[kMyPrinterModelCount].modelName, nullptr);
  EXPECT_EQ(kMyPrinterModels[kMyPrinterModelCount].jobTicketKey, nullptr);
}

}  // namespace
