// A test-only resource table behind platform::findResource, so that bitmaps
// are loaded by id in the tests as in the plug-in.
#include "platform/resource.h"
#include "toolkit_fixtures.h"

#include <cstring>

namespace platform {

ResourceBytes findResource(int id, const char* type) noexcept {
    static const std::vector<uint8_t> whitePng =
        toolkit_test::rgbaPng(3, {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
                                  {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}});
    if (type == nullptr)
        return {};
    if (id == toolkit_test::kTestPngResource && std::strcmp(type, "PNG") == 0)
        return {whitePng.data(), whitePng.size()};
    if (id == toolkit_test::kTestOtherTypeResource && std::strcmp(type, "BMP") == 0)
        return {whitePng.data(), whitePng.size()};
    return {};
}

} // namespace platform
