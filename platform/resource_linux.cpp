// Linux: the resources are the files embedded in the library at build time
// (platform/resource_table.h). Type names compare without regard to ASCII
// case, as the Windows resource lookup compares them.
#include "platform/resource.h"
#include "platform/resource_table.h"

namespace platform {
namespace {

bool sameTypeName(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

} // namespace

ResourceBytes findResource(int id, const char* type) noexcept {
    if (type == nullptr)
        return {};
    const EmbeddedResourceTable& table = embeddedResourceTable;
    for (std::size_t i = 0; i < table.count; ++i) {
        const EmbeddedResource& entry = table.entries[i];
        if (entry.id == id && sameTypeName(entry.type, type))
            return {entry.data, entry.size};
    }
    return {};
}

} // namespace platform
