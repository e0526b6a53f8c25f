// The preference file: read as the store reads it at start, and written
// back; what is read must survive being written and read again.

#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Values = std::map<std::string, platform::PreferenceStore::Value, std::less<>>;
    Values values;
    try {
        values = platform::ParsePreferenceFile(fuzzing::Text(data, size));
    } catch (const std::exception&) {
        return 0; // the store sets such a file aside and starts empty
    }
    Values again = platform::ParsePreferenceFile(platform::WritePreferenceFile(values));
    if (again != values) {
        std::abort(); // a value changed on its way through the file
    }
    return 0;
}
