#include "spl/clip.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using spl::DefaultClip;

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(DefaultClip, EmptyStereoClipReportsPositionCheck) {
    DefaultClip clip(0, 2);
    EXPECT_EQ(clip.getSize(), 0u);
    EXPECT_EQ(messageOf([&] { clip.getValue(0, 0); }), "assertion error (at clip, 262) ");
}

} // namespace
