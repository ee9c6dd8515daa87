// Resources carried inside a library, found through the module its load hook
// recorded, and decoded with the build's libpng: a fixture DLL carries a PNG
// image under several ids, types and languages (resource_fixture.rc), and so
// does this program itself.
#include "platform/resource.h"

#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using FindResourceInFixture = const unsigned char* (*)(int id, const char* type, std::size_t* size);

std::vector<unsigned char> fixtureImageFile() {
    std::ifstream in(QUENBY_RESOURCE_FIXTURE_PNG, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class LibraryResources : public testing::Test {
protected:
    void SetUp() override {
        library = LoadLibraryA(QUENBY_RESOURCE_FIXTURE_DLL);
        ASSERT_NE(library, nullptr) << "error " << GetLastError();
        find = reinterpret_cast<FindResourceInFixture>(
            reinterpret_cast<void*>(GetProcAddress(library, "fixtureFindResource")));
        ASSERT_NE(find, nullptr);
    }
    void TearDown() override {
        if (library != nullptr)
            FreeLibrary(library);
    }

    std::vector<unsigned char> lookUp(int id, const char* type) const {
        std::size_t size = 0;
        const unsigned char* data = find(id, type, &size);
        return data != nullptr ? std::vector<unsigned char>(data, data + size)
                               : std::vector<unsigned char>();
    }

    HMODULE library = nullptr;
    FindResourceInFixture find = nullptr;
};

TEST_F(LibraryResources, FindsExactlyTheIdTypeAndLanguageAsked) {
    const std::vector<unsigned char> image = fixtureImageFile();
    ASSERT_FALSE(image.empty());
    const struct {
        int id;
        const char* type;
        bool found;
        const char* why;
    } cases[] = {
        {1000, "PNG", true, "English (United States)"},
        {1001, "PNG", false, "German only"},
        {1002, "PNG", false, "another type"},
        {1002, "IMAGE", true, "that type"},
        {1003, "PNG", false, "no such id"},
        {1000 + 65536, "PNG", false, "ids are 16 bits; must not wrap to 1000"},
        {-1, "PNG", false, "negative id"},
        {1000, nullptr, false, "no type"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = lookUp(c.id, c.type);
        if (c.found)
            EXPECT_EQ(bytes, image) << c.why;
        else
            EXPECT_TRUE(bytes.empty()) << c.why;
    }
}

// Without a recorded module nothing is found, not even what the host program
// itself carries (this program has id 1000 too): the lookup never falls back on
// the program's resources.
TEST(ProgramResources, AreNotFoundWithoutTheLoadHooksRecord) {
    ASSERT_NE(FindResourceExA(nullptr, "PNG", MAKEINTRESOURCEA(1000),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr);
    EXPECT_FALSE(platform::findResource(1000, "PNG").found());
}

TEST_F(LibraryResources, ImageDecodesWithLibpng) {
    const std::vector<unsigned char> bytes = lookUp(1000, "PNG");
    ASSERT_FALSE(bytes.empty());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        << image.message;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    const std::vector<unsigned char> expected = {
        255, 0,   0,   255, 0, 255, 0, 128, 0,  0,  255, 0,  // top row
        255, 255, 255, 255, 0, 0,   0, 255, 10, 20, 30,  40, // bottom row
    };
    EXPECT_EQ(pixels, expected);
}

} // namespace
