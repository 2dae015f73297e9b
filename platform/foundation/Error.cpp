/*
 * Builds a rejection that carries its code twice: as decimal text and, beside the domain, as an
 * integer.
 */
#include "Error.h"

namespace corvanto::foundation {

Rejection makeRejection(std::string_view domain, std::int64_t code, std::string message) {
  return Rejection{std::to_string(code), std::move(message), Error{std::string(domain), code}};
}

}  // namespace corvanto::foundation
