// Writing a file so that it is either complete or absent: the bytes go to a
// temporary file in the destination folder, which is renamed over the final
// name only once everything was written and closed.
#pragma once

#include "platform/picture/PictureTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace framory {

// A writer's reason for failing; the text reaches the caller unchanged.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls produce(temporaryPath), which creates and fills that file (throwing
// WriteError or any std::exception on failure), then beforeRename (if any),
// then renames it to `path`. On any failure the temporary file is removed
// and the reason returned.
SaveResult writeAtomically(const std::string& path,
                           const std::function<void(const std::string& temporaryPath)>& produce,
                           const std::function<void()>& beforeRename = {});

// Writes the pieces one after another into a new file at `path`; throws
// WriteError with the system's reason.
void writeFileBytes(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> pieces);

} // namespace framory
