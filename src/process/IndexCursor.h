#pragma once
#include <new>

#include "process/SnapshotCursor.h"
#include "process/SnapshotData.h"

// The cursor semantics every list follows, over an index and a record count.
class IndexCursor : public virtual SnapshotCursor {
public:
    bool isEmpty() const override { return count_ == 0; }
    bool isFirst() const override { return index_ == 0; }
    bool isLast() const override { return count_ != 0 && index_ + 1 == count_; }
    bool next() override {
        if (index_ + 1 >= count_) return false;
        ++index_;
        return true;
    }
    bool previous() override {
        if (index_ == 0) return false;
        --index_;
        return true;
    }
    bool first() override {
        index_ = 0;
        return true;
    }
    bool last() override {
        if (count_ == 0) return false;
        index_ = count_ - 1;
        return true;
    }
    uint32_t count() const override { return count_; }

protected:
    explicit IndexCursor(uint32_t count) : count_(count) {}
    uint32_t index_ = 0;
    uint32_t count_;
};

// Wraps new snapshot data in a new list; an empty list is never handed out.
template <typename List, typename Data>
List* wrapNonEmpty(Data* data) {
    if (!data) return nullptr;
    List* list = new (std::nothrow) List(data);
    if (!list) {
        DataRef<Data> discard(data);
        return nullptr;
    }
    if (list->isEmpty()) {
        list->destroy();
        return nullptr;
    }
    return list;
}
