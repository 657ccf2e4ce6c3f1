// Sends every call of a system function to a replacement for the lifetime of
// the object, by a jump written over the function's first bytes: a relative
// jump on x86, an absolute one through rax on x64 (where the replacement may
// lie more than 2 GB away; rax holds no argument at a call).
// For functions the library binds at its first call rather than through its
// import table, where ImportPatch cannot reach them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace opaltest {

class CodePatch {
public:
    CodePatch(const wchar_t* dll, const char* function, void* replacement) {
        HMODULE module = ::LoadLibraryW(dll);
        m_Target = module ? reinterpret_cast<unsigned char*>(::GetProcAddress(module, function)) : nullptr;
        if (m_Target == nullptr) throw std::runtime_error(std::string("no function to patch: ") + function);
        std::memcpy(m_Saved, m_Target, sizeof m_Saved);
#if defined(__x86_64__)
        // mov rax, replacement; jmp rax
        unsigned char jump[kSize] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
        std::memcpy(jump + 2, &replacement, sizeof replacement);
#else
        unsigned char jump[kSize] = {0xE9};
        const std::int32_t offset = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(replacement) -
                                                              reinterpret_cast<std::intptr_t>(m_Target + 5));
        std::memcpy(jump + 1, &offset, sizeof offset);
#endif
        Write(jump);
    }
    ~CodePatch() { Write(m_Saved); }
    CodePatch(const CodePatch&) = delete;
    CodePatch& operator=(const CodePatch&) = delete;

private:
#if defined(__x86_64__)
    static constexpr std::size_t kSize = 12;
#else
    static constexpr std::size_t kSize = 5;
#endif

    void Write(const unsigned char (&bytes)[kSize]) {
        DWORD old = 0;
        ::VirtualProtect(m_Target, sizeof bytes, PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(m_Target, bytes, sizeof bytes);
        ::VirtualProtect(m_Target, sizeof bytes, old, &old);
        ::FlushInstructionCache(::GetCurrentProcess(), m_Target, sizeof bytes);
    }

    unsigned char* m_Target = nullptr;
    unsigned char m_Saved[kSize] = {};
};

}  // namespace opaltest
