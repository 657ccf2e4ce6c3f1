// New UUIDs from the system's UUID service. Nothing leaves these functions
// but their answer: every exception is caught and answers failure.

#include "opal/identity.h"

#include <windows.h>
#include <rpc.h>

#include <cstring>

namespace orvex::platform {
namespace {

// The system's text of one identifier, released when the owner goes.
template <typename Char>
class RpcText {
public:
    RpcText() = default;
    ~RpcText() {
        if (m_Text != nullptr) Free(&m_Text);
    }
    RpcText(const RpcText&) = delete;
    RpcText& operator=(const RpcText&) = delete;

    Char** Receive() { return &m_Text; }
    const Char* Get() const { return m_Text; }

private:
    static void Free(RPC_CSTR* text) { ::RpcStringFreeA(text); }
    static void Free(RPC_WSTR* text) { ::RpcStringFreeW(text); }

    Char* m_Text = nullptr;
};

RPC_STATUS ToText(UUID& id, RPC_CSTR* text) { return ::UuidToStringA(&id, text); }
RPC_STATUS ToText(UUID& id, RPC_WSTR* text) { return ::UuidToStringW(&id, text); }

// The text form of a new identifier that is unique everywhere; empty
// otherwise.
template <typename String, typename RpcChar>
String UniqueString() {
    try {
        UUID id;
        if (::UuidCreate(&id) != RPC_S_OK) return String();
        RpcText<RpcChar> text;
        if (ToText(id, text.Receive()) != RPC_S_OK || text.Get() == nullptr) return String();
        return String(reinterpret_cast<const typename String::value_type*>(text.Get()));
    } catch (...) {
        return String();
    }
}

}  // namespace

int CreateUID(unsigned char* const destination) {
    try {
        if (destination == nullptr) return 0;
        UUID id;
        // An identifier unique to this computer only is still used here.
        if (::UuidCreate(&id) == RPC_S_UUID_NO_ADDRESS) return 0;
        std::memcpy(destination, &id, sizeof id);
        return 1;
    } catch (...) {
        return 0;
    }
}

std::string CreateUniqueStringA() { return UniqueString<std::string, unsigned char>(); }

std::wstring CreateUniqueStringW() { return UniqueString<std::wstring, unsigned short>(); }

}  // namespace orvex::platform
