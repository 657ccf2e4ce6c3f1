// Makes one chosen heap allocation fail. The C runtime's malloc, calloc and
// realloc are replaced in the import tables of the given modules (and of the
// GCC runtime's libstdc++, whose operator new calls malloc), so that the
// allocations of code in those modules, std::string's and wxWidgets'
// included, are counted; while armed, on the arming thread only, the Nth
// of them answers null (operator new then throws std::bad_alloc).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/import_patch.h"

namespace opaltest {

class FailingAllocations {
public:
    explicit FailingAllocations(std::vector<HMODULE> modules) {
        m_Patches.reserve(3 * (modules.size() + 1));
        modules.push_back(::GetModuleHandleW(L"libstdc++-6.dll"));
        for (HMODULE module : modules) {
            if (module == nullptr) continue;
            Patch(module, "malloc", reinterpret_cast<void*>(&Malloc), s_malloc);
            Patch(module, "calloc", reinterpret_cast<void*>(&Calloc), s_calloc);
            Patch(module, "realloc", reinterpret_cast<void*>(&Realloc), s_realloc);
        }
        if (s_malloc == nullptr) throw std::runtime_error("no malloc import to replace");
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // From now on the failAt-th allocation of this thread fails (0: none
    // fails, they are only counted).
    void Arm(unsigned failAt) {
        s_count = 0;
        s_failAt = failAt;
        s_thread.store(::GetCurrentThreadId());
    }
    // Stops; answers how many allocations were asked for while armed.
    unsigned Disarm() {
        s_thread.store(0);
        return s_count;
    }

private:
    template <typename F>
    void Patch(HMODULE module, const char* name, void* replacement, F& original) {
        try {
            // The original is kept before the next allocation, which may
            // already go through the replacement.
            auto patch = std::make_unique<ImportPatch>(module, "msvcrt.dll", name, replacement);
            if (original == nullptr) original = patch->Original<F>();
            m_Patches.push_back(std::move(patch));
        } catch (const std::runtime_error&) {
            // The module does not import it.
        }
    }

    static bool FailsNow() {
        if (s_thread.load() != ::GetCurrentThreadId()) return false;
        return ++s_count == s_failAt;
    }
    static void* __cdecl Malloc(std::size_t n) { return FailsNow() ? nullptr : s_malloc(n); }
    static void* __cdecl Calloc(std::size_t n, std::size_t size) { return FailsNow() ? nullptr : s_calloc(n, size); }
    static void* __cdecl Realloc(void* p, std::size_t n) { return FailsNow() ? nullptr : s_realloc(p, n); }

    using MallocFn = void*(__cdecl*)(std::size_t);
    using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
    using ReallocFn = void*(__cdecl*)(void*, std::size_t);
    static inline MallocFn s_malloc = nullptr;
    static inline CallocFn s_calloc = nullptr;
    static inline ReallocFn s_realloc = nullptr;
    static inline std::atomic<DWORD> s_thread{0};
    static inline unsigned s_count = 0;
    static inline unsigned s_failAt = 0;

    std::vector<std::unique_ptr<ImportPatch>> m_Patches;
};

}  // namespace opaltest
