// The program-wide globals: their values, the unload slots of higher subsystems, and the report log that
// keeps text appended before the add-on is initialised.
#include "foundation/Globals.h"

#include "foundation/CXMessageLog.h"
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Stands in for an object of a higher subsystem held in a slot.
struct Held {
    std::vector<int>* log;
    int id;
};

namespace {

TEST(Globals, ValuesAndTheHostElementTypeTable) {
    EXPECT_EQ(gDegreesPerRadian, 180.0 / M_PI);
    EXPECT_EQ(gDegreesPerRadian, 57.29577951308232);
    const std::vector<int32_t> types(gHostElementTypes, gHostElementTypes + gHostElementTypeCount);
    EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9, 10, 17, 3}));
    // Nothing was created: unload has nothing to delete.
    EXPECT_EQ(gProjectStore.Get(), nullptr);
    EXPECT_EQ(gEnumRegistry.Get(), nullptr);
    EXPECT_EQ(gGuidRegistry.Get(), nullptr);
}

TEST(Globals, UnloadSlotsDestroyWhatTheyHoldOnce) {
    std::vector<int> destroyed;
    auto destroy = [](Held* h) {
        h->log->push_back(h->id);
        delete h;
    };
    {
        CXUnloadSlot<Held> empty;
        CXUnloadSlot<Held> slot;
        slot.Set(new Held{&destroyed, 1}, destroy);
        slot.Set(new Held{&destroyed, 2}, destroy); // replaces, destroying the first
        EXPECT_EQ(destroyed, (std::vector<int>{1}));
        EXPECT_EQ(slot.Get()->id, 2);
        slot.Set(slot.Get(), destroy); // the same object again: kept
        EXPECT_EQ(destroyed, (std::vector<int>{1}));
    }
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(Globals, TextAppendedBeforeInitialisationWaitsInTheLog) {
    HostedAddOn addOn;
    SetExtensionInitialised(false);
    gMessageLog.Append("early\n").Append("text ");
    EXPECT_TRUE(addOn.Host().ReportLines().empty());
    SetExtensionInitialised(true);
    gMessageLog.Append("arrives\n");
    ASSERT_EQ(addOn.Host().ReportLines().size(), 1u);
    EXPECT_EQ(addOn.Host().ReportLines()[0].text, "earlytext arrives");
}

} // namespace
