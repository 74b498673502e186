#include <new>

#include "process/ToolhelpLists.h"

ToolhelpThreadList::ToolhelpThreadList(ToolhelpThreadData* data)
    : IndexCursor(data->count), data_(data) {}

SnapshotCursor* ToolhelpThreadList::clone() const {
    return static_cast<ThreadEntry*>(new (std::nothrow) ToolhelpThreadList(data_.get()));
}
