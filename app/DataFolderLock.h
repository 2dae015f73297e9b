#pragma once

#include "platform/foundation/FileLock.h"

#include <optional>
#include <string>

namespace corvanto::app {

// One running Corvanto per data folder: two would hand out the same video ids from counters of
// their own and each overwrite what the other stored. The lock is held until the process ends.
// Absent, with the sentence for standard error in `refusal`, when it cannot be had.
std::optional<foundation::FileLock> lockDataFolder(std::string& refusal);

}  // namespace corvanto::app
