// The records that the append test's children write: process, number, a
// body whose length depends on the number, and an end mark, so that a torn
// or mixed record shows. Every 97th one is longer than the runtime's stream
// buffer.
#pragma once

#include <string>

namespace opaltest {

inline std::wstring AppendTestRecord(int process, int number) {
    const std::size_t body = number % 97 == 0 ? 5000 : 20 + number % 61;
    return L"p" + std::to_wstring(process) + L" r" + std::to_wstring(number) + L" " +
           std::wstring(body, static_cast<wchar_t>(L'a' + process)) + L" end";
}

}  // namespace opaltest
