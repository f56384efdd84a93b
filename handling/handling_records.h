// handling_records.h - the in-memory model of one handling file.
//
// [SECTION] Records
// [SECTION] Record lists
// [SECTION] HandlingSet and its operations
//
// A HandlingSet holds every record of one file in four singly linked lists,
// each in file order. Records are created only by appendRecord and
// appendExtra and live as long as the set: their addresses never change, so
// the links between them and the editor's CurrentRecord stay valid.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "block_memory.h"

// ---------------------------------------------------------------------------
// [SECTION] Records
// ---------------------------------------------------------------------------

inline constexpr int kIdentifierMaxLength = 14;  // characters, terminator not counted
inline constexpr int kIdentifierSize = 16;       // bytes of the identifier field
inline constexpr int kExtraValueCount = 18;      // values of every ExtraRecord
inline constexpr int kStandardFieldCount = 33;   // identifier and 32 values
inline constexpr int kFlagCount = 27;            // named bits 0 to 26 of nFlags

struct ExtraRecord;

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// The five transmission values, in file order.
struct Transmission {
    std::int32_t nNumberOfGears = 0;
    float fMaxVelocity = 0;
    float fEngineAcceleration = 0;
    char nDriveType = 'F';   // 'F' front, 'R' rear, '4' four-wheel drive
    char nEngineType = 'P';  // 'P' petrol, 'D' diesel, 'E' electric
};

// One vehicle's standard line; the values in the order of the line (A to ag).
struct HandlingRecord {
    char identifier[kIdentifierSize] = {};  // A
    float fMass = 0;                        // B
    Vector3 Dimensions;                     // C, D, E
    Vector3 CentreOfMass;                   // F, G, H
    std::int32_t nPercentSubmerged = 0;     // I
    float fTractionMultiplier = 0;          // J
    float fTractionLoss = 0;                // K
    float fTractionBias = 0;                // L
    Transmission TransmissionData;          // M to Q
    float fBrakeDeceleration = 0;           // R
    float fBrakeBias = 0;                   // S
    std::int32_t bABS = 0;                  // T
    float fSteeringLock = 0;                // U
    float fSuspensionForceLevel = 0;        // V
    float fSuspensionDampingLevel = 0;      // W
    float fSeatOffsetDistance = 0;          // X
    float fCollisionDamageMultiplier = 0;   // Y
    std::int32_t nMonetaryValue = 0;        // Z
    float fSuspensionUpperLimit = 0;        // aa
    float fSuspensionLowerLimit = 0;        // ab
    float fSuspensionBias = 0;              // ac
    float fSuspensionAntiDive = 0;          // ad
    std::uint32_t nFlags = 0;               // ae
    std::int32_t nFrontLights = 0;          // af
    std::int32_t nRearLights = 0;           // ag

    // Links into the same set; they own nothing.
    ExtraRecord* bikeExtra = nullptr;
    ExtraRecord* flyingExtra = nullptr;
    ExtraRecord* boatExtra = nullptr;
    HandlingRecord* next = nullptr;
};

// A kind of extra line. Its row of kExtraLineKinds (format.h) says all else
// about it; kExtraKinds lists them.
enum class ExtraKind { Boat = 0, Bike = 1, Flying = 2 };

// A boat, bike or flying line. values[0] is value 1 (column B).
struct ExtraRecord {
    char identifier[kIdentifierSize] = {};
    float values[kExtraValueCount] = {};
    HandlingRecord* owner = nullptr;  // the vehicle it was linked to when appended
    ExtraRecord* next = nullptr;
};

// What each kind's lines hold, and how they are written: format.h.

// The identifier as a view of its text (up to the terminator).
std::string_view identifierOf(const HandlingRecord& record);
std::string_view identifierOf(const ExtraRecord& record);

// ---------------------------------------------------------------------------
// [SECTION] Record lists
// ---------------------------------------------------------------------------

// A singly linked list appended at the tail in constant time. The records
// live in blocks that are never moved or freed while the list lives, so a
// record's address is stable; they are chained through their own `next`
// links so the list can be walked as a list. Each block holds twice as many
// records as the one before, up to about 4 MB, so a file of a few vehicles
// takes one small block and a load of many vehicles few large ones, close
// together in memory (and, from a BlockMemory that maps huge pages, in few
// page faults).
template <class Record>
class RecordList {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>,
                  "records are copied into raw blocks and never destroyed one by one");

public:
    class Iterator {
    public:
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(Record* record) : record_(record) {}
        Record& operator*() const { return *record_; }
        Record* operator->() const { return record_; }
        Iterator& operator++() {
            record_ = record_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Record* record_ = nullptr;
    };

    explicit RecordList(BlockMemory& memory = plainBlockMemory()) : memory_(&memory) {}
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    RecordList(RecordList&& other) noexcept
        : memory_(other.memory_),
          blocks_(std::move(other.blocks_)),
          tail_(std::exchange(other.tail_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          room_(std::exchange(other.room_, 0)) {}
    RecordList& operator=(RecordList&& other) noexcept {
        if (this != &other) {
            release();
            memory_ = other.memory_;
            blocks_ = std::move(other.blocks_);
            tail_ = std::exchange(other.tail_, nullptr);
            size_ = std::exchange(other.size_, 0);
            room_ = std::exchange(other.room_, 0);
        }
        return *this;
    }
    ~RecordList() { release(); }

    // The first record, or nullptr for an empty list.
    Record* head() const { return size_ == 0 ? nullptr : blocks_.front().records; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    Iterator begin() const { return Iterator(head()); }
    Iterator end() const { return Iterator(); }

    // Stores `record` as the new last element, chains it and returns it. The
    // caller clears, in the stored copy, the links it does not want kept.
    Record& pushBack(const Record& record) {
        if (room_ == 0) addBlock();
        Block& block = blocks_.back();
        Record* stored = ::new (block.records + (block.capacity - room_)) Record(record);
        --room_;
        stored->next = nullptr;
        if (tail_ != nullptr) tail_->next = stored;
        tail_ = stored;
        ++size_;
        return *stored;
    }

private:
    struct Block {
        Record* records;
        std::size_t capacity;
    };
    static constexpr std::size_t kFirstBlock = 64;
    static constexpr std::size_t kLargestBlock = (std::size_t{4} << 20) / sizeof(Record);

    void addBlock() {
        const std::size_t wanted =
            blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().capacity, kLargestBlock);
        // All the room the block really has: a mapped block is whole pages.
        const std::size_t capacity = memory_->room(wanted * sizeof(Record)) / sizeof(Record);
        blocks_.reserve(blocks_.size() + 1);
        void* memory = memory_->allocate(capacity * sizeof(Record));
        blocks_.push_back({static_cast<Record*>(memory), capacity});
        room_ = capacity;
    }
    void release() noexcept {
        for (const Block& block : blocks_) memory_->release(block.records, block.capacity * sizeof(Record));
        blocks_.clear();
    }

    BlockMemory* memory_;
    std::vector<Block> blocks_;
    Record* tail_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;  // records the last block can still take
};

// ---------------------------------------------------------------------------
// [SECTION] HandlingSet and its operations
// ---------------------------------------------------------------------------

// The first record for each identifier of a list of standard records: an
// open-addressing table of record pointers with their identifiers' hashes,
// half full at most. Flat, so a load of many vehicles costs no allocation
// per record.
//
// Records are indexed in batches (update), all that came since the last
// time at once: a load of many vehicles then sizes the table once and fills
// it in one tight loop, whose cache misses overlap, instead of growing it
// step by step with a miss per line read.
class IdentifierIndex {
public:
    explicit IdentifierIndex(BlockMemory& memory = plainBlockMemory()) : slots_(BlockAllocator<Slot>(memory)) {}
    IdentifierIndex(IdentifierIndex&& other) noexcept { *this = std::move(other); }
    IdentifierIndex& operator=(IdentifierIndex&& other) noexcept;

    // Indexes the records of `records` after the last one indexed (all of
    // them the first time). `records` is the same list every time.
    void update(const RecordList<HandlingRecord>& records);
    // The first record of `records` for `identifier`, or nullptr: from the
    // table for the records indexed, then by a walk over those appended
    // since. Changes nothing.
    HandlingRecord* find(const RecordList<HandlingRecord>& records, std::string_view identifier) const;
    // Whether two records of `records` have the same identifier.
    bool repeats(const RecordList<HandlingRecord>& records) const;
    // How many records of `records` were appended since the last update.
    std::size_t notIndexed(const RecordList<HandlingRecord>& records) const { return records.size() - indexed_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        HandlingRecord* record = nullptr;
    };
    HandlingRecord* findIndexed(std::string_view identifier) const;
    HandlingRecord* firstNotIndexed(const RecordList<HandlingRecord>& records) const;
    void insertFirst(HandlingRecord* record, std::uint64_t hash);
    void rehash(std::size_t slotCount);
    std::size_t slotOf(std::uint64_t hash, std::string_view identifier) const;

    std::vector<Slot, BlockAllocator<Slot>> slots_;
    std::size_t used_ = 0;
    std::size_t indexed_ = 0;                 // records of the list indexed so far
    HandlingRecord* lastIndexed_ = nullptr;  // the last of them
};

// Every record of one handling file. Not copyable: records point at each
// other and the identifier index points into the records.
//
// The index of identifiers is brought up to date by what changes the set:
// appendExtra when many records wait, and indexRecords once the set is
// complete (the readers call it after the last line). A lookup through a
// const set changes nothing, so several threads may look up at once;
// records appended since the last indexing are still found, by a walk over
// them.
class HandlingSet {
    // Where the lists and the index take their blocks; declared first, so
    // that it is set before any of them is made.
    BlockMemory* memory_;

public:
    // The record blocks and the index take their memory from `memory`,
    // which must outlive the set.
    explicit HandlingSet(BlockMemory& memory = plainBlockMemory()) : memory_(&memory) {}
    HandlingSet(const HandlingSet&) = delete;
    HandlingSet& operator=(const HandlingSet&) = delete;
    HandlingSet(HandlingSet&&) noexcept = default;
    HandlingSet& operator=(HandlingSet&&) noexcept = default;

    RecordList<HandlingRecord> records{*memory_};
    RecordList<ExtraRecord> boatExtras{*memory_};
    RecordList<ExtraRecord> bikeExtras{*memory_};
    RecordList<ExtraRecord> flyingExtras{*memory_};

    RecordList<ExtraRecord>& extras(ExtraKind kind);
    const RecordList<ExtraRecord>& extras(ExtraKind kind) const;

private:
    friend const HandlingRecord* findRecord(const HandlingSet& set, std::string_view identifier);
    friend HandlingRecord* findRecord(HandlingSet& set, std::string_view identifier);
    friend bool repeatsIdentifiers(const HandlingSet& set);
    friend void indexRecords(HandlingSet& set);
    friend void appendExtra(HandlingSet& set, ExtraKind kind, const ExtraRecord& filled);

    // The first record of `records` for each identifier (see the class
    // comment).
    IdentifierIndex firstByIdentifier_{*memory_};
};

// The first record in file order whose identifier equals `identifier` byte
// for byte (case-sensitive, nothing trimmed), or nullptr. Through a set that
// may change, the index is first brought up to date.
const HandlingRecord* findRecord(const HandlingSet& set, std::string_view identifier);
HandlingRecord* findRecord(HandlingSet& set, std::string_view identifier);

// Indexes the records appended since the last time, so that lookups through
// the const set take no walk: call it once the set is complete.
void indexRecords(HandlingSet& set);

// Whether two or more standard records have the same identifier. When not,
// every record is the first of its identifier, the one findRecord finds.
bool repeatsIdentifiers(const HandlingSet& set);

// Appends a copy of `filled` (identifier and values; links start empty) at
// the end of `records` and returns the stored copy.
HandlingRecord* appendRecord(HandlingSet& set, const HandlingRecord& filled);

// Appends a copy of `filled` (identifier and 18 values) at the end of the
// kind's list, sets its owner to findRecord of its identifier, and when one
// is found points the owner's link of this kind at the new record, replacing
// an earlier link.
void appendExtra(HandlingSet& set, ExtraKind kind, const ExtraRecord& filled);
