// The text conversions beside the system's converters called twice (size,
// then convert) on the same zero-terminated text into a standard string; the MD5
// digest beside OpenSSL's own calls on the same bytes; and the identifiers
// beside the RPC run time's calls that make them.

#include <windows.h>
#include <rpc.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "opal/encoding.h"
#include "opal/identity.h"
#include "opal/opal.h"
#include "support/counting.h"

namespace {

using opalbench::CountAndReport;
using opalbench::OpalName;
using opalbench::PlatformName;

// A text of `units` UTF-16 units made of `piece` repeated.
std::wstring Repeated(const std::wstring& piece, std::size_t units) {
    std::wstring text;
    text.reserve(units);
    while (text.size() < units) text.append(piece, 0, units - text.size());
    return text;
}

// Letters of several scripts for UTF-8 (1 to 3 bytes a unit); Western
// European text for code page 1252.
const std::wstring kMixed = L"Gr\u00fc\u00dfe aus K\u00f6ln \u6771\u4eac \u0391\u03b2\u03b3 \u20ac5, ";
const std::wstring kWestern = L"Caf\u00e9 cr\u00e8me \u00e0 la fran\u00e7aise \u2013 \u20ac3, ";

// The system's two calls (size, then convert) on a zero-terminated text
// (length -1) into a standard string, the terminator dropped.
std::string PlatformNarrow(const wchar_t* text, unsigned codePage) {
    const int size = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

std::wstring PlatformWiden(const char* text, unsigned codePage) {
    const int size = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text, -1, out.data(), size);
    out.pop_back();
    return out;
}

// Rounds of the counting pass: fewer for the megabyte texts.
int Rounds(std::size_t units) { return units > 100000 ? 5 : 200; }

struct Figure {
    std::string name;
    std::function<void(benchmark::State&)> opal;
    std::function<void(benchmark::State&)> platform;
};

template <typename Operation>
std::function<void(benchmark::State&)> Measure(Operation operation, int rounds) {
    return [operation, rounds](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(operation());
        CountAndReport(state, [&] { benchmark::DoNotOptimize(operation()); }, rounds);
    };
}

void AddConversions(std::vector<Figure>& figures) {
    const struct {
        const char* label;
        std::size_t units;
    } sizes[] = {{"16 units", 16}, {"1 K units", 1024}, {"1 M units", 1u << 20}};
    for (const auto& size : sizes) {
        const std::wstring mixed = Repeated(kMixed, size.units);
        const std::wstring western = Repeated(kWestern, size.units);
        const std::string utf8 = PlatformNarrow(mixed.c_str(), CP_UTF8);
        const std::string cp1252 = PlatformNarrow(western.c_str(), 1252);
        const int rounds = Rounds(size.units);
        const std::string of = std::string(", ") + size.label;
        figures.push_back({"ToUTF8(const std::wstring&)" + of,
                           Measure([mixed] { return orvex::pal::ToUTF8(mixed); }, rounds),
                           Measure([mixed] { return PlatformNarrow(mixed.c_str(), CP_UTF8); }, rounds)});
        figures.push_back({"ToUTF8(const wchar_t*)" + of,
                           Measure([mixed] { return orvex::pal::ToUTF8(mixed.c_str()); }, rounds),
                           Measure([mixed] { return PlatformNarrow(mixed.c_str(), CP_UTF8); }, rounds)});
        figures.push_back({"ToMBCS(const std::wstring&, 1252)" + of,
                           Measure([western] { return orvex::pal::ToMBCS(western, 1252); }, rounds),
                           Measure([western] { return PlatformNarrow(western.c_str(), 1252); }, rounds)});
        figures.push_back({"ToMBCS(const wchar_t*, 1252)" + of,
                           Measure([western] { return orvex::pal::ToMBCS(western.c_str(), 1252); }, rounds),
                           Measure([western] { return PlatformNarrow(western.c_str(), 1252); }, rounds)});
        figures.push_back({"ToUCS2(const std::string&, 65001)" + of,
                           Measure([utf8] { return orvex::pal::ToUCS2(utf8, CP_UTF8); }, rounds),
                           Measure([utf8] { return PlatformWiden(utf8.c_str(), CP_UTF8); }, rounds)});
        figures.push_back({"ToUCS2(const char*, 65001)" + of,
                           Measure([utf8] { return orvex::pal::ToUCS2(utf8.c_str(), CP_UTF8); }, rounds),
                           Measure([utf8] { return PlatformWiden(utf8.c_str(), CP_UTF8); }, rounds)});
        figures.push_back({"ToUCS2(const std::string&, 1252)" + of,
                           Measure([cp1252] { return orvex::pal::ToUCS2(cp1252, 1252); }, rounds),
                           Measure([cp1252] { return PlatformWiden(cp1252.c_str(), 1252); }, rounds)});
        figures.push_back({"ToUCS2(const char*, 1252)" + of,
                           Measure([cp1252] { return orvex::pal::ToUCS2(cp1252.c_str(), 1252); }, rounds),
                           Measure([cp1252] { return PlatformWiden(cp1252.c_str(), 1252); }, rounds)});
    }
}

// The digest of a zero-terminated text, as the library's callers hand it:
// OpenSSL's calls on the bytes the runtime counts.
void PlatformMd5(const char* input, unsigned char* digest) {
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, input, std::strlen(input));
    MD5_Final(digest, &context);
}

void AddDigests(std::vector<Figure>& figures) {
    const struct {
        const char* label;
        std::size_t bytes;
    } sizes[] = {{"64 B", 64}, {"4 MB", 4u << 20}};
    for (const auto& size : sizes) {
        std::string input;
        input.reserve(size.bytes);
        for (std::size_t i = 0; i < size.bytes; ++i) input.push_back(static_cast<char>('a' + i * 7 % 26));
        const int rounds = size.bytes > 100000 ? 5 : 200;
        figures.push_back({std::string("opal_DoMD5, ") + size.label,
                           [input, rounds](benchmark::State& state) {
                               unsigned char digest[16];
                               for (auto _ : state) {
                                   opal_DoMD5(input.c_str(), digest);
                                   benchmark::DoNotOptimize(digest);
                               }
                               CountAndReport(state, [&] { opal_DoMD5(input.c_str(), digest); }, rounds);
                           },
                           [input, rounds](benchmark::State& state) {
                               unsigned char digest[16];
                               for (auto _ : state) {
                                   PlatformMd5(input.c_str(), digest);
                                   benchmark::DoNotOptimize(digest);
                               }
                               CountAndReport(state, [&] { PlatformMd5(input.c_str(), digest); }, rounds);
                           }});
    }
}

// The text of a new identifier as the RPC run time gives it, copied into a
// standard string.
template <typename String, typename RpcChar>
String PlatformUniqueString(RPC_STATUS(RPC_ENTRY* toText)(UUID*, RpcChar**),
                            RPC_STATUS(RPC_ENTRY* release)(RpcChar**)) {
    UUID id;
    if (::UuidCreate(&id) != RPC_S_OK) return String();
    RpcChar* text = nullptr;
    if (toText(&id, &text) != RPC_S_OK) return String();
    String answer(reinterpret_cast<const typename String::value_type*>(text));
    release(&text);
    return answer;
}

void AddIdentifiers(std::vector<Figure>& figures) {
    figures.push_back({"CreateUniqueStringW",
                       Measure([] { return orvex::platform::CreateUniqueStringW(); }, 200),
                       Measure([] { return PlatformUniqueString<std::wstring>(&::UuidToStringW, &::RpcStringFreeW); },
                               200)});
    figures.push_back({"CreateUniqueStringA",
                       Measure([] { return orvex::platform::CreateUniqueStringA(); }, 200),
                       Measure([] { return PlatformUniqueString<std::string>(&::UuidToStringA, &::RpcStringFreeA); },
                               200)});
    figures.push_back({"CreateUID",
                       [](benchmark::State& state) {
                           unsigned char id[16];
                           for (auto _ : state) benchmark::DoNotOptimize(orvex::platform::CreateUID(id));
                           CountAndReport(state, [&] { orvex::platform::CreateUID(id); });
                       },
                       [](benchmark::State& state) {
                           unsigned char id[16];
                           for (auto _ : state) {
                               UUID made;
                               const bool ok = ::UuidCreate(&made) != RPC_S_UUID_NO_ADDRESS;
                               if (ok) std::memcpy(id, &made, sizeof made);
                               benchmark::DoNotOptimize(id);
                           }
                           CountAndReport(state, [&] {
                               UUID made;
                               if (::UuidCreate(&made) != RPC_S_UUID_NO_ADDRESS) std::memcpy(id, &made, sizeof made);
                           });
                       }});
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Figure> figures;
    AddConversions(figures);
    AddDigests(figures);
    AddIdentifiers(figures);
    for (const Figure& f : figures) {
        benchmark::RegisterBenchmark(OpalName(f.name).c_str(), f.opal);
        benchmark::RegisterBenchmark(PlatformName(f.name).c_str(), f.platform);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
