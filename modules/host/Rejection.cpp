/*
 * Builds a rejection from one number: -5 gives code "-5" and error code -5.
 */
#include "Rejection.h"

namespace corvanto::host {

Rejection makeRejection(std::string_view domain, std::int64_t code, std::string message) {
  return Rejection{std::to_string(code), std::move(message), foundation::Error{std::string(domain), code}};
}

}  // namespace corvanto::host
