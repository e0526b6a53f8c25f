#pragma once
// The error of a broken content file.

#include <stdexcept>

namespace platform {

/// A content error: names the file, the object path and the field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
