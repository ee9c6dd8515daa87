// The renderer's file handling on Windows, in-process under Wine: output checks
// that see through Windows' spellings of a path, the output put in place in one
// step under a name outside any code page, batch outputs named from Windows
// paths, and the file types this build does not handle refused in words.
#include "tools/render/audio_file.h"
#include "tools/render/batch.h"
#include "tools/render/file_system.h"
#include "tools/render/output_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using render::files::FileWriter;

std::string contents(const std::string& path) {
    std::ifstream file = render::files::openForReading(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(fs::u8path(path), std::ios::binary) << text;
}

template <typename Function>
std::string failureOf(Function function) {
    try {
        function();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

class RenderFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() / ("render-files-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A path in the test's folder, in UTF-8 with Windows' separators.
    std::string path(const std::string& name) const { return (dir_ / fs::u8path(name)).u8string(); }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_))
            found.push_back(entry.path().filename().u8string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path dir_;
};

// The Windows counterparts of /dev/null, a folder and the input reached by
// another name: refused before anything is written, the input untouched.
TEST_F(RenderFilesTest, OutputChecksSeeThroughWindowsSpellings) {
    const std::string in = path("in.wav");
    write(in, "the input");
    fs::create_directory(path("sub"));
    ASSERT_TRUE(
        CreateHardLinkW(fs::u8path(path("hard.wav")).c_str(), fs::u8path(in).c_str(), nullptr));
    std::string slashes = in;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    struct Case {
        std::string target;
        const char* reason;
    };
    const Case cases[] = {
        {"NUL", "it is a device, not a regular file"},
        {path("sub"), "it is a folder"},
        {path("IN.WAV"), "it is the input file"},
        {path("sub") + "\\..\\in.wav", "it is the input file"},
        {slashes, "it is the input file"},
        {path("hard.wav"), "it is the input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string failure = failureOf([&] { render::OutputFile output(c.target, {in}); });
        EXPECT_NE(failure.find("cannot write " + c.target + ": " + c.reason), std::string::npos)
            << failure;
        EXPECT_EQ(contents(in), "the input");
        EXPECT_EQ(names(), (std::vector<std::string>{"hard.wav", "in.wav", "sub"}));
    }
}

// The output replaces an older file of that name in one step, under a name no
// code page holds, and only when committed.
TEST_F(RenderFilesTest, OutputReplacesItsTargetOnlyWhenCommitted) {
    const std::string target = path("ünï ☃ ✓.wav");
    write(target, "an older file");
    render::AudioFormat format;
    format.channels = 1;
    std::vector<double> samples = {0.5, -0.25, 0.0, 1.0};
    render::Quantiser stored(format);
    for (double& sample : samples)
        sample = stored(sample);
    {
        render::OutputFile output(target);
        const auto writer = render::openAudioWriter(output.temporaryPath(), target, format, 4);
        writer->write(samples.data(), 4);
        writer->close();
        EXPECT_EQ(contents(target), "an older file");
        output.commit();
    }
    EXPECT_EQ(names(), std::vector<std::string>{"ünï ☃ ✓.wav"});
    const auto reader = render::openAudioReader(target);
    std::vector<double> back(4);
    reader->read(back.data(), 4);
    EXPECT_EQ(back, samples);

    const std::string written = contents(target);
    {
        render::OutputFile abandoned(target);
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"ünï ☃ ✓.wav"});
    EXPECT_EQ(contents(target), written);
}

// Outputs of a batch are named after the inputs' last parts, whichever
// separator their paths use, in a folder the batch creates.
TEST_F(RenderFilesTest, BatchOutputsAreNamedFromWindowsPaths) {
    render::Options options;
    options.outputDir = path("out") + "\\";
    options.inputs = {"C:\\music\\a.wav", "D:/takes/b.WAV", "rel\\sub/c.wav", "E:\\other\\a.wav"};
    std::vector<render::FileOutcome> refused;
    const std::vector<render::FileJob> jobs = render::plannedJobs(options, refused);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].outputPath, path("out") + "/a.wav");
    EXPECT_EQ(jobs[1].outputPath, path("out") + "/b.wav");
    EXPECT_EQ(jobs[2].outputPath, path("out") + "/c.wav");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].error.find("is also that of C:\\music\\a.wav"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(fs::u8path(path("out"))));
}

// This build reads and writes WAVE only: anything else is refused with the
// reason, before an output exists.
TEST_F(RenderFilesTest, OtherFileTypesAreRefusedInWords) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"song.flac", std::string("fLaC") + std::string(60, '\0'), ": a FLAC file; "},
        {"take.aiff", std::string("FORM") + std::string(60, '\0'), ": an AIFF file; "},
        {"voice.ogg", std::string("OggS") + std::string(60, '\0'), ": an Ogg file; "},
        {"notes.txt", "just some text", ": not a WAVE file, the only type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path(c.name), c.bytes);
        const std::string failure = failureOf([&] { render::openAudioReader(path(c.name)); });
        EXPECT_EQ(failure.rfind("cannot read " + path(c.name) + c.reason, 0), 0u) << failure;
    }

    render::AudioFormat format;
    EXPECT_NE(failureOf([&] {
                  render::outputFormatFor(format, "out.flac", std::nullopt, 2);
              }).find("writes WAVE files only, not FLAC: out.flac"),
              std::string::npos);
    // An output a WAVE header cannot state (here: past a limit of 1000 bytes).
    const std::string big = path("big.wav");
    EXPECT_NE(failureOf([&] {
                  render::openAudioWriter(big, big, format, 1000, 1000);
              }).find("cannot write " + big + ": it would take 1 MiB, more than a WAVE file"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::u8path(big)));
}

} // namespace
