// Embedded resources: the bytes of a raw data (RCDATA) resource of a loaded
// module, here this program's own (resources.rc), read in place.
#include <string>

#include <opal/opal.h>
#include <opal/resource_data_loader.h>

#include "check.h"

int main() {
    // A null module name means the process's executable.
    orvex::pal::CResourceDataLoader greeting(nullptr, L"GREETING");
    Check(greeting.GetData() != nullptr && greeting.GetSize() == 16, "the resource by name");
    if (greeting.GetData() != nullptr)
        printf("GREETING: %.*s\n", static_cast<int>(greeting.GetSize()),
               reinterpret_cast<const char*>(greeting.GetData()));
    // An integer identifier in MAKEINTRESOURCEW form.
    orvex::pal::CResourceDataLoader numbered(nullptr, reinterpret_cast<const wchar_t*>(42));
    Check(numbered.GetSize() == 3, "the resource by number");
    orvex::pal::CResourceDataLoader missing(L"OPal.dll", L"NO_SUCH_RESOURCE");
    Check(missing.GetData() == nullptr && missing.GetSize() == 0, "a missing resource");
    return Finish("resources");
}
