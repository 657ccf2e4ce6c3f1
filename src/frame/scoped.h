// Owners for Win32 handles and C runtime files: each closes what it holds
// when it goes out of scope, so a resource is opened and closed around each
// use by construction.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>

namespace opal {

// Holds a single handle and closes it through Traits, which must provide handle_type, Invalid,
// IsValid and Close. Ownership can be moved but not shared, so one owner at a time is responsible
// for the closing call.
template <typename Traits>
class Scoped {
public:
    using handle_type = typename Traits::handle_type;

    Scoped() = default;
    explicit Scoped(handle_type h) : handle_(h) {}
    // Runs on early returns and exceptions too; an empty or released owner closes nothing.
    ~Scoped() { reset(); }

    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    // Taking the handle through release leaves the source empty, so its destructor does not close
    // what now belongs here.
    Scoped(Scoped&& other) noexcept : handle_(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    handle_type get() const { return handle_; }
    // Asks the traits rather than comparing with null, so a file handle of INVALID_HANDLE_VALUE
    // tests false.
    explicit operator bool() const { return Traits::IsValid(handle_); }

    handle_type release() { return std::exchange(handle_, Traits::Invalid()); }
    // Called without an argument it closes and empties the owner, and a second such call does
    // nothing.
    void reset(handle_type h = Traits::Invalid()) {
        if (Traits::IsValid(handle_)) Traits::Close(handle_);
        handle_ = h;
    }

    // For APIs that return the handle through an out parameter.
    handle_type* receive() {
        // Empties the owner first, so a call that fails without writing its out parameter leaves
        // no stale handle behind. The returned pointer is good only while this owner exists.
        reset();
        return &handle_;
    }

private:
    // Starts at the traits' empty value, which for searches is INVALID_HANDLE_VALUE and not null.
    handle_type handle_ = Traits::Invalid();
};

// Kernel objects: files, mappings, processes, events. Both null and
// INVALID_HANDLE_VALUE mean "nothing".
struct KernelHandleTraits {
    using handle_type = HANDLE;
    static handle_type Invalid() { return nullptr; }
    // The pseudo handle from GetCurrentProcess has the same value as INVALID_HANDLE_VALUE, so it
    // counts as empty here and is not closed.
    static bool IsValid(handle_type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(handle_type h) { ::CloseHandle(h); }
};
using ScopedHandle = Scoped<KernelHandleTraits>;

struct FindHandleTraits {
    using handle_type = HANDLE;
    static handle_type Invalid() { return INVALID_HANDLE_VALUE; }
    // FindFirstFileW reports failure as INVALID_HANDLE_VALUE; null is refused as well, so neither
    // reaches FindClose.
    static bool IsValid(handle_type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(handle_type h) { ::FindClose(h); }
};
using ScopedFindHandle = Scoped<FindHandleTraits>;

// Registry calls return a status and deliver the key through an out parameter, so receive is the
// natural way to fill this owner.
struct RegKeyTraits {
    using handle_type = HKEY;
    static handle_type Invalid() { return nullptr; }
    static bool IsValid(handle_type h) { return h != nullptr; }
    static void Close(handle_type h) { ::RegCloseKey(h); }
};
using ScopedRegKey = Scoped<RegKeyTraits>;

// UnmapViewOfFile needs the address MapViewOfFile returned, so an advanced pointer must not be
// stored here.
struct MapViewTraits {
    using handle_type = void*;
    static handle_type Invalid() { return nullptr; }
    static bool IsValid(handle_type h) { return h != nullptr; }
    static void Close(handle_type h) { ::UnmapViewOfFile(h); }
};
using ScopedMapView = Scoped<MapViewTraits>;

// Function pointers taken from the module may dangle once this owner drops the last reference.
struct ModuleTraits {
    using handle_type = HMODULE;
    static handle_type Invalid() { return nullptr; }
    static bool IsValid(handle_type h) { return h != nullptr; }
    static void Close(handle_type h) { ::FreeLibrary(h); }
};
using ScopedModule = Scoped<ModuleTraits>;

// Pairs with RegisterEventSourceW, which returns null on failure; CloseHandle is not the call for
// these handles.
struct EventLogTraits {
    using handle_type = HANDLE;
    static handle_type Invalid() { return nullptr; }
    static bool IsValid(handle_type h) { return h != nullptr; }
    static void Close(handle_type h) { ::DeregisterEventSource(h); }
};
using ScopedEventSource = Scoped<EventLogTraits>;

struct FileTraits {
    using handle_type = std::FILE*;
    static handle_type Invalid() { return nullptr; }
    static bool IsValid(handle_type h) { return h != nullptr; }
    static void Close(handle_type h) { std::fclose(h); }
};
using ScopedFile = Scoped<FileTraits>;

}  // namespace opal
