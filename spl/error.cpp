/*
 * Joins the failed check's word, unit and number into one message and throws it as
 * std::runtime_error.
 */
#include "spl/error.h"

#include <stdexcept>
#include <string>

namespace spl {

void raiseError(const char* what, const char* unit, int check) {
    std::string message(what);
    message += " (at ";
    message += unit;
    message += ", ";
    message += std::to_string(check);
    message += ") ";
    throw std::runtime_error(message);
}

} // namespace spl
