#include "platform/LazyCallTable.h"

LazyCallTable::~LazyCallTable() {
    if (module_) FreeLibrary(module_);
}

void LazyCallTable::bind(const char* name, FARPROC* slot, FallbackProvider fallback) {
    if (!module_) module_ = LoadLibraryA(libraryName_);
    if (module_) {
        FARPROC routine = GetProcAddress(module_, name);
        if (!routine && fallback) routine = fallback();
        if (routine) {
            *slot = routine;
            return;
        }
    }
    throw new _dynamic_dll_exception{name};
}
