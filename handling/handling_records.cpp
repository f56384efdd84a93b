#include "handling_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "eight_bytes.h"
#include "format.h"

namespace {

// The characters of an identifier field before its terminator. The field
// always holds one (readers copy at most 14 characters), but a hand-filled
// record without one ends at the field's end. Asked for every record a
// file adds, looks up and writes: two words tested at once, where strnlen
// is a call.
std::size_t identifierLength(const char (&field)[kIdentifierSize]) {
    static_assert(kIdentifierSize == 16, "an identifier field is two words");
    if constexpr (kEightBytesAtOnce) {
        const unsigned zeros = eight_bytes::gather(eight_bytes::zeroBytes(eight_bytes::load(field))) |
                               eight_bytes::gather(eight_bytes::zeroBytes(eight_bytes::load(field + 8))) << 8;
        return static_cast<std::size_t>(std::countr_zero(zeros | 0x10000u));
    }
    return strnlen(field, kIdentifierSize);
}

}  // namespace

std::string_view identifierOf(const HandlingRecord& record) {
    return {record.identifier, identifierLength(record.identifier)};
}

std::string_view identifierOf(const ExtraRecord& record) {
    return {record.identifier, identifierLength(record.identifier)};
}

RecordList<ExtraRecord>& HandlingSet::extras(ExtraKind kind) {
    return this->*extraLineKind(kind).list;
}

const RecordList<ExtraRecord>& HandlingSet::extras(ExtraKind kind) const {
    return const_cast<HandlingSet*>(this)->extras(kind);
}

namespace {

// FNV-1a: identifiers are short, and this spreads them well enough.
std::uint64_t hashOf(std::string_view identifier) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : identifier) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

IdentifierIndex& IdentifierIndex::operator=(IdentifierIndex&& other) noexcept {
    slots_ = std::move(other.slots_);
    used_ = std::exchange(other.used_, 0);
    indexed_ = std::exchange(other.indexed_, 0);
    lastIndexed_ = std::exchange(other.lastIndexed_, nullptr);
    other.slots_.clear();
    return *this;
}

// The slot holding `identifier`, or the empty slot where it would go.
std::size_t IdentifierIndex::slotOf(std::uint64_t hash, std::string_view identifier) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.record == nullptr) return i;
        if (slot.hash == hash && identifierOf(*slot.record) == identifier) return i;
    }
}

HandlingRecord* IdentifierIndex::findIndexed(std::string_view identifier) const {
    if (slots_.empty()) return nullptr;
    return slots_[slotOf(hashOf(identifier), identifier)].record;
}

HandlingRecord* IdentifierIndex::firstNotIndexed(const RecordList<HandlingRecord>& records) const {
    return lastIndexed_ != nullptr ? lastIndexed_->next : records.head();
}

HandlingRecord* IdentifierIndex::find(const RecordList<HandlingRecord>& records, std::string_view identifier) const {
    // Every record indexed comes before every record not yet indexed.
    if (HandlingRecord* indexed = findIndexed(identifier)) return indexed;
    for (HandlingRecord* record = firstNotIndexed(records); record != nullptr; record = record->next)
        if (identifierOf(*record) == identifier) return record;
    return nullptr;
}

bool IdentifierIndex::repeats(const RecordList<HandlingRecord>& records) const {
    if (used_ < indexed_) return true;
    for (HandlingRecord* record = firstNotIndexed(records); record != nullptr; record = record->next)
        if (find(records, identifierOf(*record)) != record) return true;
    return false;
}

void IdentifierIndex::update(const RecordList<HandlingRecord>& records) {
    if (indexed_ == records.size()) return;
    // Room for every new record, as though none repeated an identifier.
    const std::size_t most = used_ + (records.size() - indexed_);
    if (2 * most > slots_.size()) rehash(std::bit_ceil(std::max<std::size_t>(64, 2 * most)));
    // A batch at a time: first every record's hash, its slot asked for from
    // memory, then the inserts, which mostly find their slots there instead
    // of waiting for each in turn.
    constexpr std::size_t kBatch = 16;
    HandlingRecord* batch[kBatch];
    std::uint64_t hashes[kBatch];
    const std::size_t mask = slots_.size() - 1;
    for (HandlingRecord* record = firstNotIndexed(records); record != nullptr;) {
        std::size_t count = 0;
        for (; record != nullptr && count < kBatch; record = record->next, ++count) {
            batch[count] = record;
            hashes[count] = hashOf(identifierOf(*record));
#if defined(__GNUC__)
            __builtin_prefetch(&slots_[hashes[count] & mask]);
#endif
        }
        for (std::size_t i = 0; i < count; ++i) insertFirst(batch[i], hashes[i]);
        lastIndexed_ = batch[count - 1];
    }
    indexed_ = records.size();
}

void IdentifierIndex::insertFirst(HandlingRecord* record, std::uint64_t hash) {
    const std::string_view identifier = identifierOf(*record);
    Slot& slot = slots_[slotOf(hash, identifier)];
    if (slot.record != nullptr) return;  // the earlier record stays first
    slot = {hash, record};
    ++used_;
}

void IdentifierIndex::rehash(std::size_t slotCount) {
    auto old = std::exchange(slots_, decltype(slots_)(slotCount, Slot{}, slots_.get_allocator()));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
        if (entry.record == nullptr) continue;
        std::size_t i = entry.hash & mask;
        while (slots_[i].record != nullptr) i = (i + 1) & mask;
        slots_[i] = entry;
    }
}

const HandlingRecord* findRecord(const HandlingSet& set, std::string_view identifier) {
    return set.firstByIdentifier_.find(set.records, identifier);
}

HandlingRecord* findRecord(HandlingSet& set, std::string_view identifier) {
    indexRecords(set);
    return set.firstByIdentifier_.find(set.records, identifier);
}

void indexRecords(HandlingSet& set) { set.firstByIdentifier_.update(set.records); }

bool repeatsIdentifiers(const HandlingSet& set) { return set.firstByIdentifier_.repeats(set.records); }

HandlingRecord* appendRecord(HandlingSet& set, const HandlingRecord& filled) {
    HandlingRecord& stored = set.records.pushBack(filled);
    for (const ExtraLineKind& row : kExtraLineKinds) stored.*row.link = nullptr;
    return &stored;
}

void appendExtra(HandlingSet& set, ExtraKind kind, const ExtraRecord& filled) {
    ExtraRecord& stored = set.extras(kind).pushBack(filled);
    // The records appended since the last indexing are found by a walk over
    // them. An extra line mostly follows its vehicle's line closely, so the
    // index waits until that walk grows long and then takes its records in
    // one batch.
    constexpr std::size_t kLongestWalk = 8;
    if (set.firstByIdentifier_.notIndexed(set.records) > kLongestWalk) indexRecords(set);
    stored.owner = set.firstByIdentifier_.find(set.records, identifierOf(stored));
    if (stored.owner != nullptr) stored.owner->*extraLineKind(kind).link = &stored;
}
