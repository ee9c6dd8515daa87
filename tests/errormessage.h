// The message of the library's runtime error that an action raises, or
// "no error": lets a table of failure cases compare exact messages.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

inline std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}
