#pragma once

#include "platform/foundation/Value.h"

namespace corvanto::services {

// How this application was built, as the script reads it: string keys, string values.
foundation::Value buildConfigurationTable();

}  // namespace corvanto::services
