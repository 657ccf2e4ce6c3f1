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
    using HandleType = typename Traits::HandleType;

    Scoped() = default;
    explicit Scoped(HandleType h) : m_Handle(h) {}
    ~Scoped() { Reset(); }

    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : m_Handle(other.Release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    HandleType Get() const { return m_Handle; }
    explicit operator bool() const { return Traits::IsValid(m_Handle); }

    HandleType Release() { return std::exchange(m_Handle, Traits::Invalid()); }
    void Reset(HandleType h = Traits::Invalid()) {
        if (Traits::IsValid(m_Handle)) Traits::Close(m_Handle);
        m_Handle = h;
    }

    // For APIs that return the handle through an out parameter.
    HandleType* Receive() {
        Reset();
        return &m_Handle;
    }

private:
    HandleType m_Handle = Traits::Invalid();
};

// Kernel objects: files, mappings, processes, events. Both null and
// INVALID_HANDLE_VALUE mean "nothing".
struct KernelHandleTraits {
    using HandleType = HANDLE;
    static HandleType Invalid() { return nullptr; }
    // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW and OpenProcess with null, so both
    // test as empty and neither reaches CloseHandle.
    static bool IsValid(HandleType h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HandleType h) { ::CloseHandle(h); }
};
using ScopedHandle = Scoped<KernelHandleTraits>;

// Search handles from FindFirstFileW need FindClose, not CloseHandle, which is why they have their
// own traits.
struct FindHandleTraits {
    using HandleType = HANDLE;
    static HandleType Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HandleType h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HandleType h) { ::FindClose(h); }
};
using ScopedFindHandle = Scoped<FindHandleTraits>;

struct RegKeyTraits {
    using HandleType = HKEY;
    static HandleType Invalid() { return nullptr; }
    static bool IsValid(HandleType h) { return h != nullptr; }
    static void Close(HandleType h) { ::RegCloseKey(h); }
};
using ScopedRegKey = Scoped<RegKeyTraits>;

// Holds the base address of a mapped view. The mapping object's own handle is separate and needs
// its own owner.
struct MapViewTraits {
    using HandleType = void*;
    static HandleType Invalid() { return nullptr; }
    static bool IsValid(HandleType h) { return h != nullptr; }
    static void Close(HandleType h) { ::UnmapViewOfFile(h); }
};
using ScopedMapView = Scoped<MapViewTraits>;

// FreeLibrary gives back one reference, so this suits a module from LoadLibrary but not one from
// GetModuleHandleW, which adds none.
struct ModuleTraits {
    using HandleType = HMODULE;
    static HandleType Invalid() { return nullptr; }
    static bool IsValid(HandleType h) { return h != nullptr; }
    static void Close(HandleType h) { ::FreeLibrary(h); }
};
using ScopedModule = Scoped<ModuleTraits>;

struct EventLogTraits {
    using HandleType = HANDLE;
    static HandleType Invalid() { return nullptr; }
    static bool IsValid(HandleType h) { return h != nullptr; }
    static void Close(HandleType h) { ::DeregisterEventSource(h); }
};
using ScopedEventSource = Scoped<EventLogTraits>;

// The null test matters here, as fclose does not accept a null stream. Closing also flushes output
// still buffered.
struct FileTraits {
    using HandleType = std::FILE*;
    static HandleType Invalid() { return nullptr; }
    static bool IsValid(HandleType h) { return h != nullptr; }
    static void Close(HandleType h) { std::fclose(h); }
};
using ScopedFile = Scoped<FileTraits>;

}  // namespace opal
