// draw_images: draws the editor's images into a folder, one PNG file per image
// of the manifest (resources/images.txt), and optionally a preview of the whole
// editor built from them.
//
//   draw_images <folder> [--preview <file.png>]
//
// The same machine always writes the same bytes. Exit status 0 on success, 1
// on failure (with one line on stderr), 2 for a bad command line.
#include "resources/generator/images.h"
#include "resources/generator/png_file.h"
#include "resources/resource_ids.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

generator::RgbaImage drawImage(int id) {
    switch (id) {
    case resources::kBackgroundBitmap:
        return generator::drawBackground();
    case resources::kKnobBitmap:
        return generator::drawKnobStrip();
    case resources::kButtonBitmap:
        return generator::drawButton();
    case resources::kMeterOffBitmap:
        return generator::drawMeterOff();
    case resources::kMeterOnBitmap:
        return generator::drawMeterOn();
    }
    throw std::runtime_error("no drawing for image " + std::to_string(id));
}

int run(const std::string& folder, const std::string& previewPath) {
    generator::requireFont();
    for (const resources::ImageFile& file : resources::kImageFiles) {
        const std::string path = folder + "/" + file.file;
        generator::writePng(drawImage(file.id), path);
        std::printf("%s (%s, %d)\n", path.c_str(), file.name, file.id);
    }
    if (!previewPath.empty()) {
        const generator::RgbaImage background = generator::drawBackground();
        const generator::RgbaImage knob = generator::drawKnobStrip();
        const generator::RgbaImage button = generator::drawButton();
        const generator::RgbaImage meterOn = generator::drawMeterOn();
        generator::writePng(
            generator::drawPreview(background, knob, button, meterOn, 0.3, 0.85, true, 0.45),
            previewPath);
        std::printf("%s (preview)\n", previewPath.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::string previewPath;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--preview" && i + 1 < argc) {
            previewPath = argv[++i];
        } else if (folder.empty() && !argument.empty() && argument[0] != '-') {
            folder = argument;
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: draw_images <folder> [--preview <file.png>]\n");
        return 2;
    }
    try {
        return run(folder, previewPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "draw_images: %s\n", error.what());
        return 1;
    }
}
