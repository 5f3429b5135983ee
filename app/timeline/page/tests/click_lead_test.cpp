#include "click_lead.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

TEST(ClickLead, IsTheLargestRecentLeadRoundedUp) {
    ClickLead lead;
    EXPECT_EQ(lead.lead(), 0);
    // The rendered position moves in blocks: a sawtooth over the playhead.
    for (double ahead : {3.0, 10.5, 17.2, 3.0, 10.5}) {
        lead.sample(1000 + ahead, 1000);
    }
    EXPECT_EQ(lead.lead(), 18);

    // Behind the playhead counts as no lead; a jump past any real buffer is a seek not yet followed.
    lead.reset();
    lead.sample(900, 1000);
    lead.sample(1000 + ClickLead::kMaxLeadMs + 1, 1000);
    EXPECT_EQ(lead.lead(), 0);

    // A smaller buffer shows once the larger samples have left the window.
    lead.sample(1040, 1000);
    for (std::size_t i = 0; i < ClickLead::kWindow - 1; ++i) {
        lead.sample(1005, 1000);
    }
    EXPECT_EQ(lead.lead(), 40);
    lead.sample(1005, 1000);
    EXPECT_EQ(lead.lead(), 5);
}

} // namespace
} // namespace vensara
