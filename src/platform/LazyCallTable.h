#pragma once
#include <windows.h>

// Entry points that not every supported Windows has are reached through
// lazily bound slots: each slot first points at a binder, which looks the name
// up in its table's library (loaded on the first binding), stores the routine's
// address (or a fallback's) in the slot and continues into it with the caller's
// arguments. Later calls go straight to the bound routine. Some slots bind
// routines every Windows has (CloseHandle, ReadFile, WaitForSingleObject ...):
// they are there as seams, so that tests can put a double in the slot.
// Entry points of a library loaded on purpose (the engine, the resident
// scanner's control library, ADVAPI32 for a single use) are found with lookUp
// (platform/EntryLookup.h), never with a hand-written cast.

// Raised, as a pointer, when an entry can neither be found nor replaced. Every
// place that catches it deletes it.
struct _dynamic_dll_exception {
    const char* name;
};

using FallbackProvider = FARPROC (*)();

// A routine's address as GetProcAddress would give it.
template <typename Fn>
FARPROC asFarproc(Fn routine) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(routine));
}

class LazyCallTable {
public:
    constexpr explicit LazyCallTable(const char* libraryName) : libraryName_(libraryName) {}
    ~LazyCallTable();
    LazyCallTable(const LazyCallTable&) = delete;
    LazyCallTable& operator=(const LazyCallTable&) = delete;

    // Stores the routine (or the fallback) in *slot; throws new _dynamic_dll_exception.
    void bind(const char* name, FARPROC* slot, FallbackProvider fallback);
    const char* libraryName() const { return libraryName_; }

private:
    const char* libraryName_;
    HMODULE module_ = nullptr;
};

struct LazyEntry {
    LazyCallTable& table;
    const char* name;
    FallbackProvider fallback;
};

// The binder of one slot: its signature is the routine's own.
template <typename Fn, Fn* Slot, const LazyEntry* Entry>
struct LazyBinder;

template <typename R, typename... Args, R(WINAPI** Slot)(Args...), const LazyEntry* Entry>
struct LazyBinder<R(WINAPI*)(Args...), Slot, Entry> {
    static R WINAPI call(Args... args) {
        Entry->table.bind(Entry->name, reinterpret_cast<FARPROC*>(Slot), Entry->fallback);
        return (*Slot)(args...);
    }
};
