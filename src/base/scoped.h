// Owners for Win32 handles and C runtime files: each closes what it holds
// when it goes out of scope, so a resource is opened and closed around each
// use by construction.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>

namespace opal {

template <typename Traits>
class Scoped {
public:
    using m_Handletype = typename Traits::m_Handletype;

    Scoped() = default;
    explicit Scoped(m_Handletype h) : m_Handle(h) {}
    ~Scoped() { reset(); }

    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : m_Handle(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    m_Handletype get() const { return m_Handle; }
    explicit operator bool() const { return Traits::IsValid(m_Handle); }

    m_Handletype release() { return std::exchange(m_Handle, Traits::Invalid()); }
    void reset(m_Handletype h = Traits::Invalid()) {
        if (Traits::IsValid(m_Handle)) Traits::Close(m_Handle);
        m_Handle = h;
    }

    // For APIs that return the handle through an out parameter.
    m_Handletype* receive() {
        reset();
        return &m_Handle;
    }

private:
    m_Handletype m_Handle = Traits::Invalid();
};

// Kernel objects: files, mappings, processes, events. Both null and
// INVALID_HANDLE_VALUE mean "nothing".
struct KernelHandleTraits {
    using m_Handletype = HANDLE;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(m_Handletype h) { ::CloseHandle(h); }
};
using ScopedHandle = Scoped<KernelHandleTraits>;

struct FindHandleTraits {
    using m_Handletype = HANDLE;
    static m_Handletype Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(m_Handletype h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(m_Handletype h) { ::FindClose(h); }
};
using ScopedFindHandle = Scoped<FindHandleTraits>;

struct RegKeyTraits {
    using m_Handletype = HKEY;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr; }
    static void Close(m_Handletype h) { ::RegCloseKey(h); }
};
using ScopedRegKey = Scoped<RegKeyTraits>;

struct MapViewTraits {
    using m_Handletype = void*;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr; }
    static void Close(m_Handletype h) { ::UnmapViewOfFile(h); }
};
using ScopedMapView = Scoped<MapViewTraits>;

struct ModuleTraits {
    using m_Handletype = HMODULE;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr; }
    static void Close(m_Handletype h) { ::FreeLibrary(h); }
};
using ScopedModule = Scoped<ModuleTraits>;

struct EventLogTraits {
    using m_Handletype = HANDLE;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr; }
    static void Close(m_Handletype h) { ::DeregisterEventSource(h); }
};
using ScopedEventSource = Scoped<EventLogTraits>;

struct FileTraits {
    using m_Handletype = std::FILE*;
    static m_Handletype Invalid() { return nullptr; }
    static bool IsValid(m_Handletype h) { return h != nullptr; }
    static void Close(m_Handletype h) { std::fclose(h); }
};
using ScopedFile = Scoped<FileTraits>;

}  // namespace opal
