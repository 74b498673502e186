// The posix toolchain's libgcc and libstdc++ call a few pthread functions (the
// unwinder's one-time set-up, the exception pool's mutex, per-thread keys).
// The threading library that normally answers them imports kernel calls that
// Windows 95 and NT 4.0 lack, which would stop the loader; the program's image
// defines them here instead, over calls that every supported Windows has.
#include <windows.h>
#include <pthread.h>

namespace {

volatile LONG setupLock = 0;

// A spin lock built on InterlockedExchange, which Windows 95 has.
class SetupGuard {
public:
    SetupGuard() {
        while (InterlockedExchange(&setupLock, 1) != 0) Sleep(0);
    }
    ~SetupGuard() { InterlockedExchange(&setupLock, 0); }
    SetupGuard(const SetupGuard&) = delete;
    SetupGuard& operator=(const SetupGuard&) = delete;
};

CRITICAL_SECTION* sectionOf(pthread_mutex_t* mutex) {
    SetupGuard guard;
    if (*mutex == 0 || *mutex == PTHREAD_MUTEX_INITIALIZER ||
        *mutex == PTHREAD_RECURSIVE_MUTEX_INITIALIZER ||
        *mutex == PTHREAD_ERRORCHECK_MUTEX_INITIALIZER) {
        CRITICAL_SECTION* section = static_cast<CRITICAL_SECTION*>(
            HeapAlloc(GetProcessHeap(), 0, sizeof(CRITICAL_SECTION)));
        if (!section) return nullptr;
        InitializeCriticalSection(section);
        *mutex = reinterpret_cast<pthread_mutex_t>(section);
    }
    return reinterpret_cast<CRITICAL_SECTION*>(*mutex);
}

}  // namespace

extern "C" {

int pthread_once(pthread_once_t* once, void (*routine)(void)) {
    static CRITICAL_SECTION onceSection;
    static bool onceSectionReady = false;
    {
        SetupGuard guard;
        if (!onceSectionReady) {
            InitializeCriticalSection(&onceSection);
            onceSectionReady = true;
        }
    }
    EnterCriticalSection(&onceSection);
    if (*once == 0) {
        *once = 1;
        routine();
    }
    LeaveCriticalSection(&onceSection);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*)(void*)) {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return EAGAIN;
    *key = index;
    return 0;
}

int pthread_key_delete(pthread_key_t key) { return TlsFree(key) ? 0 : EINVAL; }

void* pthread_getspecific(pthread_key_t key) {
    DWORD error = GetLastError();
    void* value = TlsGetValue(key);
    SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*) {
    *mutex = PTHREAD_MUTEX_INITIALIZER;
    return sectionOf(mutex) ? 0 : ENOMEM;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    CRITICAL_SECTION* section = sectionOf(mutex);
    if (!section) return ENOMEM;
    EnterCriticalSection(section);
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(*mutex));
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex) {
    SetupGuard guard;
    if (*mutex != 0 && *mutex != PTHREAD_MUTEX_INITIALIZER &&
        *mutex != PTHREAD_RECURSIVE_MUTEX_INITIALIZER &&
        *mutex != PTHREAD_ERRORCHECK_MUTEX_INITIALIZER) {
        CRITICAL_SECTION* section = reinterpret_cast<CRITICAL_SECTION*>(*mutex);
        DeleteCriticalSection(section);
        HeapFree(GetProcessHeap(), 0, section);
    }
    *mutex = PTHREAD_MUTEX_INITIALIZER;
    return 0;
}

// Some run-time objects reach these through import-style pointers.
void* __imp_pthread_mutex_init = reinterpret_cast<void*>(&pthread_mutex_init);
void* __imp_pthread_mutex_destroy = reinterpret_cast<void*>(&pthread_mutex_destroy);

}  // extern "C"
