// The current UTC time and the text of PDF date strings.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace opal::util {

// The system's UTC clock to the second: the milliseconds are 0. Read
// straight from the UTC clock, never through local time and back (a local
// reading is ambiguous in the hour repeated when summer time ends).
SYSTEMTIME UtcNow();

// The text of a PDF date "D:YYYYMMDDHHmmSS", its fields read by position
// and taken as local wall-clock time, in wxWidgets' default date-and-time
// format; with `toUtc` the reading is first moved to UTC by the local
// zone's full offset at that moment. Empty for the empty text and for
// fields that form no date and time of day.
std::wstring PdfDateText(std::wstring_view date, bool toUtc);

}  // namespace opal::util
