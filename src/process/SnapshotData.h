#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// Snapshot data is shared by every list over it and ends with the last one.
// Counts are plain integers: the library is used by one thread at a time.
class SnapshotData {
public:
    SnapshotData() = default;
    virtual ~SnapshotData() = default;
    SnapshotData(const SnapshotData&) = delete;
    SnapshotData& operator=(const SnapshotData&) = delete;

    void addRef() { ++references_; }
    void release() {
        if (--references_ == 0) delete this;
    }

    uint32_t count = 0;

private:
    uint32_t references_ = 0;
};

// One counted reference to snapshot data of type Data.
template <typename Data>
class DataRef {
public:
    DataRef() = default;
    explicit DataRef(Data* data) : data_(data) {
        if (data_) data_->addRef();
    }
    DataRef(const DataRef& other) : DataRef(other.data_) {}
    DataRef& operator=(const DataRef&) = delete;
    ~DataRef() {
        if (data_) data_->release();
    }
    Data* get() const { return data_; }
    Data* operator->() const { return data_; }

private:
    Data* data_ = nullptr;
};

// A growable array of plain records: grows by whole chunks, and a failed
// allocation drops everything it held.
template <typename Record>
class RecordArray {
public:
    RecordArray() = default;
    ~RecordArray() { reset(); }
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;

    Record* data() const { return items_; }
    uint32_t capacity() const { return capacity_; }
    Record& operator[](uint32_t i) const { return items_[i]; }

    bool grow(uint32_t extra) {
        Record* bigger = static_cast<Record*>(std::malloc((capacity_ + extra) * sizeof(Record)));
        if (!bigger) {
            reset();
            return false;
        }
        std::memset(bigger, 0, (capacity_ + extra) * sizeof(Record));
        if (items_) std::memcpy(bigger, items_, capacity_ * sizeof(Record));
        std::free(items_);
        items_ = bigger;
        capacity_ += extra;
        return true;
    }

    void reset() {
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
    }

    // Reorders the first `count` records ascending by baseOf(record), unsigned,
    // through an array of pointers sorted by the run-time library's quick sort.
    template <uint32_t (*BaseOf)(const Record&)>
    bool sortBy(uint32_t count) {
        if (count == 0) return true;
        const Record** order = static_cast<const Record**>(std::malloc(count * sizeof(Record*)));
        Record* sorted = static_cast<Record*>(std::malloc(count * sizeof(Record)));
        if (!order || !sorted) {
            std::free(order);
            std::free(sorted);
            reset();
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) order[i] = &items_[i];
        std::qsort(order, count, sizeof(Record*), [](const void* a, const void* b) {
            uint32_t left = BaseOf(**static_cast<const Record* const*>(a));
            uint32_t right = BaseOf(**static_cast<const Record* const*>(b));
            return left < right ? -1 : (left > right ? 1 : 0);
        });
        for (uint32_t i = 0; i < count; ++i) sorted[i] = *order[i];
        std::free(order);
        std::free(items_);
        items_ = sorted;
        capacity_ = count;
        return true;
    }

private:
    Record* items_ = nullptr;
    uint32_t capacity_ = 0;
};

// Bisection over records sorted by base: an address below a record's base
// searches lower, one at or beyond base + size searches higher. -1 when none holds it.
template <typename Record, uint32_t (*BaseOf)(const Record&), uint32_t (*SizeOf)(const Record&)>
int32_t bisectRecords(const Record* records, uint32_t count, uint32_t address) {
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(count) - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        uint32_t base = BaseOf(records[middle]);
        if (address < base)
            high = middle - 1;
        else if (address - base >= SizeOf(records[middle]))
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}
