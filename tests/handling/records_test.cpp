#include "handling_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "format.h"

namespace {

HandlingRecord vehicle(const char* identifier, float mass = 0) {
    HandlingRecord record;
    std::strncpy(record.identifier, identifier, kIdentifierSize - 1);
    record.fMass = mass;
    return record;
}

ExtraRecord extra(const char* identifier, float first = 0) {
    ExtraRecord record;
    std::strncpy(record.identifier, identifier, kIdentifierSize - 1);
    record.values[0] = first;
    return record;
}

template <class Record>
std::vector<std::string> identifiers(const RecordList<Record>& list) {
    std::vector<std::string> names;
    for (const Record& record : list) names.emplace_back(identifierOf(record));
    return names;
}

TEST(Records, anEmptySetFindsNothingAndWalksNothing) {
    HandlingSet set;
    EXPECT_EQ(findRecord(set, ""), nullptr);
    EXPECT_EQ(findRecord(set, "CAR"), nullptr);
    for (ExtraKind kind : kExtraKinds) {
        EXPECT_EQ(set.extras(kind).head(), nullptr);
        EXPECT_EQ(set.extras(kind).begin(), set.extras(kind).end());
    }
    EXPECT_EQ(set.records.begin(), set.records.end());
}

TEST(Records, appendRecordCopiesInFileOrderWithEmptyLinks) {
    HandlingSet set;
    HandlingRecord filled = vehicle("FIRST", 1000.0f);
    ExtraRecord stray;
    filled.boatExtra = filled.bikeExtra = filled.flyingExtra = &stray;
    HandlingRecord* stored = appendRecord(set, filled);
    appendRecord(set, vehicle("SECOND"));
    appendRecord(set, vehicle("THIRD"));

    EXPECT_NE(stored, &filled);
    EXPECT_EQ(stored->fMass, 1000.0f);
    EXPECT_EQ(stored->boatExtra, nullptr);
    EXPECT_EQ(stored->bikeExtra, nullptr);
    EXPECT_EQ(stored->flyingExtra, nullptr);
    EXPECT_EQ(set.records.head(), stored);
    EXPECT_EQ(identifiers(set.records), (std::vector<std::string>{"FIRST", "SECOND", "THIRD"}));
    // The chain through `next` is the list.
    EXPECT_STREQ(stored->next->next->identifier, "THIRD");
    EXPECT_EQ(stored->next->next->next, nullptr);
}

TEST(Records, duplicatesAreKeptAndTheFirstIsFoundAndLinked) {
    HandlingSet set;
    HandlingRecord* first = appendRecord(set, vehicle("TWIN", 1.0f));
    appendRecord(set, vehicle("SINGLE", 1.0f));
    EXPECT_FALSE(repeatsIdentifiers(set));
    HandlingRecord* second = appendRecord(set, vehicle("TWIN", 2.0f));
    EXPECT_TRUE(repeatsIdentifiers(set));
    appendExtra(set, ExtraKind::Bike, extra("TWIN"));
    EXPECT_EQ(set.records.size(), 3u);
    EXPECT_EQ(findRecord(set, "TWIN"), first);
    EXPECT_EQ(first->bikeExtra, set.bikeExtras.head());
    EXPECT_EQ(set.bikeExtras.head()->owner, first);
    EXPECT_EQ(second->bikeExtra, nullptr);
}

TEST(Records, identifiersCompareByteForByte) {
    HandlingSet set;
    HandlingRecord* upper = appendRecord(set, vehicle("Coupe"));
    appendExtra(set, ExtraKind::Boat, extra("coupe"));
    EXPECT_EQ(findRecord(set, "Coupe"), upper);
    EXPECT_EQ(findRecord(set, "coupe"), nullptr);
    EXPECT_EQ(findRecord(set, "Coupe "), nullptr);
    EXPECT_EQ(findRecord(set, "Coup"), nullptr);
    EXPECT_EQ(upper->boatExtra, nullptr);
    EXPECT_EQ(set.boatExtras.head()->owner, nullptr);
}

TEST(Records, anOrphanExtraStaysInItsList) {
    HandlingSet set;
    appendExtra(set, ExtraKind::Flying, extra("NOBODY", 3.0f));
    ASSERT_EQ(set.flyingExtras.size(), 1u);
    EXPECT_EQ(set.flyingExtras.head()->owner, nullptr);
    EXPECT_EQ(set.flyingExtras.head()->values[0], 3.0f);
}

TEST(Records, anExtraBeforeItsVehicleIsNeverLinked) {
    HandlingSet set;
    appendExtra(set, ExtraKind::Boat, extra("LATE"));
    HandlingRecord* late = appendRecord(set, vehicle("LATE"));
    EXPECT_EQ(late->boatExtra, nullptr);
    EXPECT_EQ(set.boatExtras.head()->owner, nullptr);
}

TEST(Records, aLaterExtraOfOneKindReplacesTheLink) {
    HandlingSet set;
    HandlingRecord* boat = appendRecord(set, vehicle("SKIFF"));
    appendExtra(set, ExtraKind::Boat, extra("SKIFF", 1.0f));
    appendExtra(set, ExtraKind::Boat, extra("SKIFF", 2.0f));
    appendExtra(set, ExtraKind::Bike, extra("SKIFF", 3.0f));
    ASSERT_EQ(set.boatExtras.size(), 2u);
    ExtraRecord* earlier = set.boatExtras.head();
    EXPECT_EQ(boat->boatExtra, earlier->next);
    EXPECT_EQ(boat->boatExtra->values[0], 2.0f);
    EXPECT_EQ(earlier->owner, boat);  // keeps its owner
    ASSERT_NE(boat->bikeExtra, nullptr);
    EXPECT_EQ(boat->bikeExtra->values[0], 3.0f);
    EXPECT_EQ(boat->flyingExtra, nullptr);
}

TEST(Records, recordsKeepTheirAddressesAsTheSetGrows) {
    HandlingSet set;
    HandlingRecord* first = appendRecord(set, vehicle("V0"));
    appendExtra(set, ExtraKind::Boat, extra("V0"));
    ExtraRecord* firstExtra = first->boatExtra;
    for (int i = 1; i < 20000; ++i) {
        std::string name = "V" + std::to_string(i);
        appendRecord(set, vehicle(name.c_str()));
        appendExtra(set, ExtraKind::Boat, extra(name.c_str()));
    }
    EXPECT_EQ(set.records.head(), first);
    EXPECT_STREQ(first->identifier, "V0");
    EXPECT_EQ(first->boatExtra, firstExtra);
    EXPECT_EQ(firstExtra->owner, first);
    HandlingRecord* last = findRecord(set, "V19999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->next, nullptr);
    EXPECT_STREQ(last->boatExtra->identifier, "V19999");
    // The walk crosses every block, small and large, in file order.
    int index = 0;
    for (const HandlingRecord& record : set.records) {
        ASSERT_EQ(identifierOf(record), "V" + std::to_string(index)) << "record " << index;
        ++index;
    }
    EXPECT_EQ(index, 20000);
    EXPECT_EQ(set.records.size(), 20000u);
}

// A set appended to while being looked up: through the const set (which
// changes nothing) and through the set (which first indexes what came
// since), the first record of each identifier is found, indexed or not.
TEST(Records, lookupsBetweenAppendsFindEveryFirstRecord) {
    HandlingSet set;
    const HandlingSet& seen = set;
    std::vector<HandlingRecord*> firsts;
    for (int i = 0; i < 300; ++i) {
        firsts.push_back(appendRecord(set, vehicle(("R" + std::to_string(i)).c_str())));
        if (i % 7 == 0) appendRecord(set, vehicle(("R" + std::to_string(i / 2)).c_str()));  // a repeat
        if (i % 50 == 0) {
            for (int k = 0; k <= i; ++k) ASSERT_EQ(findRecord(seen, "R" + std::to_string(k)), firsts[k]) << i << " " << k;
        }
        if (i % 90 == 0) indexRecords(set);  // from here on part indexed, part not
        if (i % 61 == 0) {
            ASSERT_EQ(findRecord(set, "R" + std::to_string(i)), firsts[i]) << i;
        }
    }
    EXPECT_TRUE(repeatsIdentifiers(seen));
    for (int k = 0; k < 300; ++k) EXPECT_EQ(findRecord(seen, "R" + std::to_string(k)), firsts[k]) << k;
    EXPECT_EQ(findRecord(seen, "R300"), nullptr);
}

// A repeated identifier is told whether both records are indexed, neither,
// or only the first.
TEST(Records, aRepeatIsToldWhereverTheIndexStands) {
    struct Case {
        bool indexBeforeRepeat;
        bool indexAfterRepeat;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        HandlingSet set;
        appendRecord(set, vehicle("ONE"));
        appendRecord(set, vehicle("TWO"));
        if (c.indexBeforeRepeat) indexRecords(set);
        EXPECT_FALSE(repeatsIdentifiers(set)) << c.indexBeforeRepeat;
        appendRecord(set, vehicle("THREE"));
        HandlingRecord* again = appendRecord(set, vehicle("ONE"));
        if (c.indexAfterRepeat) indexRecords(set);
        EXPECT_TRUE(repeatsIdentifiers(set)) << c.indexBeforeRepeat << c.indexAfterRepeat;
        EXPECT_NE(findRecord(std::as_const(set), "ONE"), again);
        EXPECT_EQ(findRecord(std::as_const(set), "THREE"), &*std::next(set.records.begin(), 2));
    }
}

// Memory that counts what it gives and gets back.
class CountingMemory final : public BlockMemory {
public:
    void* allocate(std::size_t bytes) override {
        ++blocks;
        outstanding += bytes;
        return ::operator new(bytes);
    }
    void release(void* block, std::size_t bytes) noexcept override {
        outstanding -= bytes;
        ::operator delete(block);
    }
    std::size_t room(std::size_t bytes) const override { return bytes + 100; }  // as a rounding memory would
    int blocks = 0;
    std::size_t outstanding = 0;
};

// Every record block and the index come from the memory the set was given,
// also after the set is moved, and all of it is given back, with the sizes
// taken, when the set goes.
TEST(Records, aSetTakesItsMemoryFromTheMemoryItWasGiven) {
    CountingMemory memory;
    {
        HandlingSet set(memory);
        for (int i = 0; i < 5000; ++i) appendRecord(set, vehicle(("M" + std::to_string(i)).c_str()));
        for (ExtraKind kind : kExtraKinds) appendExtra(set, kind, extra("M7"));
        indexRecords(set);
        EXPECT_GE(memory.outstanding, 5000 * sizeof(HandlingRecord) + 3 * sizeof(ExtraRecord));
        HandlingSet moved = std::move(set);
        const int before = memory.blocks;
        for (int i = 0; i < 5000; ++i) appendRecord(moved, vehicle(("N" + std::to_string(i)).c_str()));
        EXPECT_NE(findRecord(moved, "N4999"), nullptr);
        EXPECT_GT(memory.blocks, before);
    }
    EXPECT_EQ(memory.outstanding, 0u);
}

TEST(Records, aMovedSetKeepsItsIndex) {
    HandlingSet set;
    HandlingRecord* stored = appendRecord(set, vehicle("MOVED"));
    HandlingSet moved = std::move(set);
    EXPECT_EQ(findRecord(moved, "MOVED"), stored);
    appendExtra(moved, ExtraKind::Bike, extra("MOVED"));
    EXPECT_NE(stored->bikeExtra, nullptr);

    // Moved over a set that has records of its own: those are let go and
    // the moved-in ones kept.
    HandlingSet other;
    for (int i = 0; i < 3000; ++i) appendRecord(other, vehicle(("OLD" + std::to_string(i)).c_str()));
    other = std::move(moved);
    EXPECT_EQ(findRecord(other, "MOVED"), stored);
    EXPECT_EQ(findRecord(other, "OLD0"), nullptr);
    EXPECT_EQ(other.records.size(), 1u);

    // A set moved from starts again empty.
    HandlingRecord* again = appendRecord(set, vehicle("AGAIN"));
    EXPECT_EQ(findRecord(set, "AGAIN"), again);
    EXPECT_EQ(findRecord(set, "MOVED"), nullptr);
    EXPECT_EQ(set.records.size(), 1u);
}

TEST(Records, identifierOfStopsAtTheFieldsEnd) {
    HandlingRecord record;
    std::memset(record.identifier, 'Z', sizeof record.identifier);
    EXPECT_EQ(identifierOf(record), std::string(kIdentifierSize, 'Z'));
}

}  // namespace
