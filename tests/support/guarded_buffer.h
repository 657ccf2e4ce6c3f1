// A destination whose last character is the last one before an inaccessible
// page: a write past the capacity faults at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <stdexcept>

namespace opaltest {

class GuardedBuffer {
public:
    explicit GuardedBuffer(unsigned capacity) : capacity_(capacity) {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        const std::size_t bytes = capacity * sizeof(wchar_t);
        // Rounds up and adds one page, so even capacity 0 has a writable page before the guard.
        // With 4096-byte pages, capacity 10 needs 20 bytes: two data pages, and size_ is 12288
        // with the guard.
        const std::size_t dataPages = (bytes + page - 1) / page + 1;
        size_ = (dataPages + 1) * page;
        base_ = static_cast<char*>(::VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!base_) throw std::runtime_error("VirtualAlloc");
        DWORD old = 0;
        char* guard = base_ + dataPages * page;
        if (!::VirtualProtect(guard, page, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect");
        // Counted back from the guard, so index capacity_ is the first inaccessible character.
        // Memory before data_ is writable, so an underrun does not fault.
        data_ = reinterpret_cast<wchar_t*>(guard - bytes);
        // A known pattern lets AllAre(L'#') show that a call wrote nothing.
        Fill(L'#');
    }
    // MEM_RELEASE needs the address VirtualAlloc gave and size 0, so base_ is kept apart from
    // data_.
    ~GuardedBuffer() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    wchar_t* data() { return data_; }
    unsigned capacity() const { return capacity_; }

    // Fills every character, without a terminator.
    void Fill(wchar_t c) {
        for (unsigned i = 0; i < capacity_; ++i) data_[i] = c;
    }
    // Stores a text that fits, terminated.
    void Set(const wchar_t* text) {
        std::size_t n = std::wcslen(text);
        // Equality is refused too, as the terminator needs a place: capacity 4 takes three
        // characters. The throw comes before any write.
        if (n >= capacity_) throw std::length_error("GuardedBuffer::Set");
        std::wmemcpy(data_, text, n + 1);
    }
    bool AllAre(wchar_t c) const {
        for (unsigned i = 0; i < capacity_; ++i)
            if (data_[i] != c) return false;
        // Also the answer for capacity 0.
        return true;
    }

private:
    unsigned capacity_;
    std::size_t size_ = 0;
    char* base_ = nullptr;
    wchar_t* data_ = nullptr;
};

}  // namespace opaltest
