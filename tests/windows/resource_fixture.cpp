// Test fixture DLL: carries resource_fixture.rc and looks resources up with
// platform::findResource, its module recorded by the plug-ins' own load hook
// (DllMain), as a plug-in's bitmaps are found.
#include "platform/resource.h"

#include <cstddef>

extern "C" __declspec(dllexport) const
    unsigned char* fixtureFindResource(int id, const char* type, std::size_t* size) {
    const platform::ResourceBytes bytes = platform::findResource(id, type);
    *size = bytes.size;
    return bytes.data;
}
