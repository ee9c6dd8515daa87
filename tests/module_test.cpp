// The load hook's record of the module that holds a given address.
#include "platform/module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void functionInThisProgram() {
}

TEST(ModuleHandle, RecordsTheModuleHoldingTheAddress) {
    platform::storeModuleHandle(nullptr); // ignored: keeps whatever was recorded
    platform::storeModuleHandle(reinterpret_cast<const void*>(&functionInThisProgram));
    EXPECT_NE(platform::getModuleHandle(), nullptr);
    const std::string path = platform::getModulePath();
    EXPECT_NE(path.find("module_test"), std::string::npos) << path;
}

} // namespace
