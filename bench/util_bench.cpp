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
using opalbench::Figure;

// A text of `units` UTF-16 units made of `piece` repeated.
std::wstring Repeated(const std::wstring& piece, std::size_t units) {
    // The last copy of the piece is cut so that the text has exactly the asked length: append
    // takes at most the units still needed. With kMixed, which is 26 units long, 16 units end
    // after the first of the two Han characters, and 1024 units hold 39 whole copies and 10 units
    // of another. The piece must not be empty, or the loop would never reach the length.
    std::wstring text;
    text.reserve(units);
    while (text.size() < units) text.append(piece, 0, units - text.size());
    return text;
}

// Letters of several scripts for UTF-8 (1 to 3 bytes a unit); Western
// European text for code page 1252.
const std::wstring kMixed = L"Gr\u00fc\u00dfe aus K\u00f6ln \u6771\u4eac \u0391\u03b2\u03b3 \u20ac5, ";
// Every character here has a place in code page 1252, the dash and the euro sign included, so each
// unit converts to one byte and nothing is substituted.
const std::wstring kWestern = L"Caf\u00e9 cr\u00e8me \u00e0 la fran\u00e7aise \u2013 \u20ac3, ";

// The system's two calls (size, then convert) on a zero-terminated text
// (length -1) into a standard string, the terminator dropped.
std::string PlatformNarrow(const wchar_t* text, unsigned codePage) {
    // With length -1 the answer counts the terminator too. The first 16 units of kMixed take 21
    // bytes in UTF-8, so size is 22. An empty text gives 1, which leaves 0 to mean that the call
    // failed.
    const int size = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text, -1, out.data(), size, nullptr, nullptr);
    // The second call wrote the terminator as the last of the size bytes. Without this step the
    // string would be one zero byte longer than the text.
    out.pop_back();
    return out;
}

// The same two calls in the other direction. Here size counts UTF-16 units, not bytes, again with
// the terminator, so 21 bytes of UTF-8 can come back as 16 units plus one.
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

// The operation is copied into the returned function, so whatever it captures by value lives as
// long as the benchmark. The timed loop runs first and the counting pass after it, on the same
// operation, so the counting adds nothing to the measured time.
template <typename Operation>
std::function<void(benchmark::State&)> Measure(Operation operation, int rounds) {
    return [operation, rounds](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(operation());
        CountAndReport(state, [&] { benchmark::DoNotOptimize(operation()); }, rounds);
    };
}

// Each conversion through both overloads: the string and its text pointer.
template <typename String, typename Answer>
struct Conversion {
    const char* function;  // "ToMBCS(const std::wstring&, 1252)" without the parameter list
    const char* stringForm;
    const char* pointerForm;
    // The three functions share the code page parameter, so one routine can drive any of them. The
    // system's version exists only for a text pointer and serves as the counterpart of both
    // overloads.
    Answer (*byString)(const String&, unsigned);
    Answer (*byPointer)(const typename String::value_type*, unsigned);
    Answer (*platform)(const typename String::value_type*, unsigned);
    unsigned codePage;
};

template <typename String, typename Answer>
void AddBothForms(std::vector<Figure>& figures, const Conversion<String, Answer>& c, const String& text,
                  const std::string& of, int rounds) {
    const auto byString = c.byString, byPointer = c.byPointer, platform = c.platform;
    const unsigned cp = c.codePage;
    // The closures capture by value, so each holds its own copy of the text. They need it: the
    // figures run only after the caller's strings are gone.
    figures.push_back({std::string(c.function) + c.stringForm + of,
                       Measure([=] { return byString(text, cp); }, rounds),
                       Measure([=] { return platform(text.c_str(), cp); }, rounds)});
    figures.push_back({std::string(c.function) + c.pointerForm + of,
                       Measure([=] { return byPointer(text.c_str(), cp); }, rounds),
                       Measure([=] { return platform(text.c_str(), cp); }, rounds)});
}

// ToUTF8 takes no code page; the unnamed parameter is there only to fit the signature that
// Conversion expects.
std::string Utf8ByString(const std::wstring& text, unsigned) { return orvex::pal::ToUTF8(text); }
std::string Utf8ByPointer(const wchar_t* text, unsigned) { return orvex::pal::ToUTF8(text); }
std::string MbcsByString(const std::wstring& text, unsigned cp) { return orvex::pal::ToMBCS(text, cp); }
std::string MbcsByPointer(const wchar_t* text, unsigned cp) { return orvex::pal::ToMBCS(text, cp); }
std::wstring Ucs2ByString(const std::string& text, unsigned cp) { return orvex::pal::ToUCS2(text, cp); }
std::wstring Ucs2ByPointer(const char* text, unsigned cp) { return orvex::pal::ToUCS2(text, cp); }

void AddConversions(std::vector<Figure>& figures) {
    const struct {
        const char* label;
        std::size_t units;
    } sizes[] = {{"16 units", 16}, {"1 K units", 1024}, {"1 M units", 1u << 20}};
    using Narrowing = Conversion<std::wstring, std::string>;
    using Widening = Conversion<std::string, std::wstring>;
    const Narrowing utf8 = {"ToUTF8", "(const std::wstring&)", "(const wchar_t*)", Utf8ByString, Utf8ByPointer,
                            PlatformNarrow, CP_UTF8};
    const Narrowing mbcs = {"ToMBCS", "(const std::wstring&, 1252)", "(const wchar_t*, 1252)", MbcsByString,
                            MbcsByPointer, PlatformNarrow, 1252};
    const Widening fromUtf8 = {"ToUCS2", "(const std::string&, 65001)", "(const char*, 65001)", Ucs2ByString,
                               Ucs2ByPointer, PlatformWiden, CP_UTF8};
    const Widening from1252 = {"ToUCS2", "(const std::string&, 1252)", "(const char*, 1252)", Ucs2ByString,
                               Ucs2ByPointer, PlatformWiden, 1252};
    // Each size adds eight figures, four conversions in two forms, so the three sizes give 24.
    for (const auto& size : sizes) {
        const std::wstring mixed = Repeated(kMixed, size.units);
        const std::wstring western = Repeated(kWestern, size.units);
        const std::string of = std::string(", ") + size.label;
        const int rounds = Rounds(size.units);
        AddBothForms(figures, utf8, mixed, of, rounds);
        AddBothForms(figures, mbcs, western, of, rounds);
        // The bytes to widen are made beforehand by the system's converter, outside the timing.
        // The label still counts UTF-16 units: the "16 units" input is 21 bytes here, but 16 bytes
        // for code page 1252 below.
        AddBothForms(figures, fromUtf8, PlatformNarrow(mixed.c_str(), CP_UTF8), of, rounds);
        AddBothForms(figures, from1252, PlatformNarrow(western.c_str(), 1252), of, rounds);
    }
}

// The digest of a zero-terminated text, as the library's callers hand it:
// OpenSSL's calls on the bytes the runtime counts.
void PlatformMd5(const char* input, unsigned char* digest) {
    MD5_CTX context;
    MD5_Init(&context);
    // The length is found inside the measured call, and the terminator is not part of the digest.
    MD5_Update(&context, input, std::strlen(input));
    MD5_Final(digest, &context);
}

std::function<void(benchmark::State&)> MeasureDigest(void (*digest)(const char*, unsigned char*),
                                                     const std::string& input, int rounds) {
    return [digest, input, rounds](benchmark::State& state) {
        // One buffer of 16 bytes, the size of an MD5 digest, serves every round.
        unsigned char out[16];
        for (auto _ : state) {
            digest(input.c_str(), out);
            benchmark::DoNotOptimize(out);
        }
        CountAndReport(state, [&] { digest(input.c_str(), out); }, rounds);
    };
}

void AddDigests(std::vector<Figure>& figures) {
    const struct {
        const char* label;
        std::size_t bytes;
    } sizes[] = {{"64 B", 64}, {"4 MB", 4u << 20}};
    for (const auto& size : sizes) {
        std::string input;
        input.reserve(size.bytes);
        // Steps of 7 through 26 letters give a, h, o, v, c and so on, and meet every letter before
        // repeating. No byte is zero, so a digest that stops at the terminator still covers all of
        // size.bytes.
        for (std::size_t i = 0; i < size.bytes; ++i) input.push_back(static_cast<char>('a' + i * 7 % 26));
        const int rounds = size.bytes > 100000 ? 5 : 200;
        figures.push_back({std::string("opal_DoMD5, ") + size.label, MeasureDigest(&opal_DoMD5, input, rounds),
                           MeasureDigest(&PlatformMd5, input, rounds)});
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
    // On failure there is no text to release, so the empty string can be returned at once.
    if (toText(&id, &text) != RPC_S_OK) return String();
    // The RPC character types are unsigned, hence the cast. The copy must come before the release,
    // which frees the text.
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
    // Written out instead of using Measure, because the result goes into a buffer that is set up
    // once, outside the timed loop.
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
                               // Any status but RPC_S_UUID_NO_ADDRESS counts as made, so an
                               // identifier unique only to this computer is accepted too.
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
    // All inputs are built before RunFigures receives the list, so preparing them is not part of
    // any measurement.
    std::vector<opalbench::Figure> figures;
    AddConversions(figures);
    AddDigests(figures);
    AddIdentifiers(figures);
    return opalbench::RunFigures(figures, argc, argv);
}
