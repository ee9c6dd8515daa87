// End-to-end tests of quenby-render: the built program, run on generated WAVE
// files with the built plug-ins and a small fixture effect of known latency.
#include "riff_fixture.h"
#include "spl/riff.h"
#include "tools/render/audio_file.h"
#include "tools/render/parameters.h"
#include "tools/render/plot.h"
#include "tools/render/progress.h"

#include "quenby_plugins.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using spl::DefaultClip;
using spl::RiffReader;
using spl::RiffWaveInfo;
using spl::RiffWriter;

// status holds the command's exit code, or -1 when it did not exit normally; out and err hold
// everything it wrote to stdout and stderr.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Wraps text in single quotes for the shell. An embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s', and a path with spaces or quotes still passes as one
// argument.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Returns the file's bytes unchanged (binary mode), or an empty string when the file cannot be
// opened.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A deterministic signal in [-amplitude, amplitude], different per channel.
DefaultClip noiseClip(uint32_t frames, uint32_t channels, double amplitude) {
    // The fixed seed makes every call with the same arguments return the same samples, so the
    // reference for a comparison can be rebuilt at will.
    DefaultClip clip(frames, channels);
    uint32_t state = 12345;
    for (uint32_t p = 0; p < frames; ++p)
        for (uint32_t c = 0; c < channels; ++c) {
            // One linear congruential step; unsigned arithmetic wraps modulo 2^32. The channels
            // draw from a single sequence, so they differ from each other.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^23 fall in [0, 2); subtracting 1 gives [-1, 1), which
            // is then scaled by amplitude.
            clip.setValue(c, p, amplitude * ((state >> 8) / 8388608.0 - 1.0));
        }
    return clip;
}

// formatId is the WAVE format tag (1 for integer PCM, 3 for floating point in these tests), and
// bytes is the size of one sample; the rate is always 44100 Hz.
void writeWave(const fs::path& path, const DefaultClip& clip, uint32_t formatId, uint32_t bytes) {
    RiffWriter writer(path.string(), RiffWaveInfo(formatId, 44100, clip.getChannels(), bytes));
    writer.write(clip);
    writer.close();
}

// Reads every frame, taking the channel count from the header; when info is given, it also
// receives the header's format.
DefaultClip readWave(const fs::path& path, RiffWaveInfo* info = nullptr) {
    RiffReader reader(path.string());
    DefaultClip clip(0, reader.getInfo()._numChannels);
    reader.read(clip, reader.getLength());
    if (info != nullptr)
        *info = reader.getInfo();
    return clip;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so each test gets a fresh empty folder, which
        // othersThan relies on.
        std::string pattern = (fs::path(::testing::TempDir()) / "render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    RunResult render(const std::vector<std::string>& arguments,
                     const std::string& environment = "") const {
        // environment is placed before the program as shell variable assignments, for example
        // "RENDER_FIXTURE=nan", and so applies only to this one command.
        return run(environment + " " + quoted(QUENBY_RENDER_PATH) + " --no-progress", arguments);
    }

    RunResult run(const std::string& program, const std::vector<std::string>& arguments) const {
        std::string command = program;
        for (const std::string& argument : arguments)
            command += " " + quoted(argument);
        // Output goes to files in the test folder rather than pipes, which avoids a deadlock when
        // a stream fills up.
        command += " >" + quoted(path("stdout.txt").string()) + " 2>" +
                   quoted(path("stderr.txt").string());
        const int status = std::system(command.c_str());
        // WEXITSTATUS is defined only for a normal exit, so any other ending is reported as -1.
        RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(path("stdout.txt")),
                      contents(path("stderr.txt"))};
        // The capture files are removed at once so they never show up in othersThan.
        fs::remove(path("stdout.txt"));
        fs::remove(path("stderr.txt"));
        return run;
    }

    // Files in the folder other than the ones named.
    std::vector<std::string> othersThan(const std::vector<std::string>& names) const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(names.begin(), names.end(), name) == names.end())
                others.push_back(name);
        }
        return others;
    }

private:
    fs::path dir_;
};

TEST(LimiterParameters, EveryDecibelEntryIsSelectedExactly) {
    // Entry k stands for k * 0.1 dB of input gain and for -20 + k * 0.1 dB of ceiling. Its
    // normalised value times 200, truncated, must give k back in single and in double precision
    // alike, so a value a hair too low cannot select entry k - 1.
    for (int k = 0; k <= QuenbyLimiterParameters::kInGainList.steps(); ++k) {
        const float inGain = render::inGainNormalised(k * 0.1);
        const float ceiling = render::ceilingNormalised(-20.0 + k * 0.1);
        for (float value : {inGain, ceiling}) {
            EXPECT_EQ(static_cast<int64_t>(200.0f * value), k) << "single precision, entry " << k;
            EXPECT_EQ(static_cast<int64_t>(200.0 * value), k) << "double precision, entry " << k;
        }
    }
    // 20 dB is the top entry and maps to exactly 1.0; 20.2 lies beyond the list, and ceilings
    // above 0 or below -20 are refused.
    EXPECT_EQ(render::inGainNormalised(20.0), 1.0f);
    EXPECT_THROW(render::inGainNormalised(20.2), std::invalid_argument);
    EXPECT_THROW(render::ceilingNormalised(0.5), std::invalid_argument);
    EXPECT_THROW(render::ceilingNormalised(-20.1), std::invalid_argument);
}

// The fixture reports a latency that depends on the block size and is known only
// after set-up; the output must still equal the input times the gain, frame for
// frame, with the input's length, for every block size and both precisions.
TEST_F(RenderTest, OutputLinesUpWithInputForEveryBlockSizeAndPrecision) {
    constexpr uint32_t kFrames = 20011; // a multiple of no block size
    const DefaultClip input = noiseClip(kFrames, 2, 0.9);
    // A 32-bit float file (tag 3, 4 bytes), so the samples pass through without integer rounding.
    writeWave(path("in.wav"), input, 3, 4);
    for (const char* block : {"64", "512", "1000", "4096"}) {
        for (const char* precision : {"single", "double"}) {
            SCOPED_TRACE(std::string("block ") + block + ", " + precision);
            // Parameter 0 = 0.25 makes the fixture's gain 2 * 0.25 = 0.5.
            const RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--param",
                                          "0=0.25", "--block", block, "--precision", precision,
                                          path("in.wav").string(), path("out.wav").string()});
            ASSERT_EQ(run.status, 0) << run.err;
            const DefaultClip output = readWave(path("out.wav"));
            ASSERT_EQ(output.getLength(), kFrames);
            ASSERT_EQ(output.getChannels(), 2u);
            int mismatches = 0;
            // Each expected sample is the input as stored in the float file, times 0.5f; halving a
            // float is exact, so equality can be demanded.
            for (uint32_t p = 0; p < kFrames; ++p)
                for (uint32_t c = 0; c < 2; ++c)
                    mismatches +=
                        output.getValue(c, p) != static_cast<float>(input.getValue(c, p)) * 0.5f;
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST_F(RenderTest, MonoFeedsBothInputsAndFormatsConvert) {
    const DefaultClip input = noiseClip(3000, 1, 0.5);
    writeWave(path("mono16.wav"), input, 1, 2);
    // The expected values are the 16-bit codes read back from the file, not the noise doubles,
    // which fall between codes.
    const DefaultClip stored = readWave(path("mono16.wav"));

    // Double precision: integer codes survive decoding and re-encoding exactly
    // (through single precision about half of them would drop by one code).
    RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--precision", "double",
                            path("mono16.wav").string(), path("same.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    RiffWaveInfo info;
    DefaultClip output = readWave(path("same.wav"), &info);
    // Mono in gives stereo out in the same 16-bit integer format, and the fixture's default
    // parameter of 0.5 means unity gain.
    EXPECT_EQ(info.toString(), RiffWaveInfo(1, 44100, 2, 2).toString());
    ASSERT_EQ(output.getLength(), 3000u);
    for (uint32_t p = 0; p < 3000; ++p) {
        // Both output channels must equal the single input channel, code for code.
        ASSERT_EQ(output.getValue(0, p), stored.getValue(0, p)) << p;
        ASSERT_EQ(output.getValue(1, p), stored.getValue(0, p)) << p;
    }

    run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--format", "float64",
                  path("mono16.wav").string(), path("wide.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    output = readWave(path("wide.wav"), &info);
    EXPECT_EQ(info.getDescription(), "Linear PCM Floating Point, 44100Hz, 64bits, 2ch");
    // Only the last frame is checked here, and only to float precision.
    EXPECT_FLOAT_EQ(output.getValue(1, 2999), stored.getValue(0, 2999));
}

// Every bad input: a non-zero exit, one line on stderr, and no output file.
TEST_F(RenderTest, BadInputFailsCleanlyWithoutOutput) {
    writeWave(path("in.wav"), noiseClip(2000, 2, 0.5), 1, 2);
    {
        // Six channels: DefaultClip admits two, so write the header by hand.
        std::ofstream six(path("six.wav"), std::ios::binary);
        // The writer is given no frames and closes at the end of the scope, which leaves a file
        // whose header declares six channels.
        RiffWriter writer(six, RiffWaveInfo(1, 44100, 6, 2));
    }
    std::ofstream(path("text.wav")) << "just some text, not a wave file\n";
    // A format chunk with tag 2, a tag the renderer must refuse.
    std::ofstream(path("odd.wav"), std::ios::binary) << riff_fixture::waveFile(
        {{"fmt ", riff_fixture::formatBody(2, 1, 44100, 16)}, {"data", std::string(8, '\0')}});
    std::ofstream(path("fake.so")) << "not a library\n";
    fs::create_directory(path("folder"));

    const std::string in = path("in.wav").string();
    const std::string out = path("out.wav").string();
    const std::string fixture = QUENBY_RENDER_FIXTURE_PATH;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    // Problems with files or plug-ins are expected to exit with 1, and usage problems (bad option
    // values, unknown options, parameters that do not fit the effect) with 2.
    const Case cases[] = {
        {"missing input", {path("none.wav").string(), out}, 1},
        {"not a wave file", {path("text.wav").string(), out}, 1},
        {"unsupported format tag", {path("odd.wav").string(), out}, 1},
        {"six channels", {path("six.wav").string(), out}, 1},
        {"missing plug-in", {"--plugin", path("none.so").string(), in, out}, 1},
        {"not a library", {"--plugin", path("fake.so").string(), in, out}, 1},
        {"library without entry point", {"--plugin", QUENBY_RENDER_NO_ENTRY_PATH, in, out}, 1},
        {"an instrument", {"--plugin", QUENBY_RENDER_SYNTH_PATH, in, out}, 1},
        {"our parameters on another effect", {"--plugin", fixture, "--ceiling", "-3", in, out}, 2},
        {"parameter index out of range", {"--plugin", fixture, "--param", "9=0.5", in, out}, 2},
        {"in-gain in hexadecimal", {"--in-gain", "0x10", in, out}, 2},
        {"output folder missing", {"--plugin", fixture, in, path("no/out.wav").string()}, 1},
        {"output is a folder", {"--plugin", fixture, in, path("folder").string()}, 1},
        {"plot folder missing",
         {"--plugin", fixture, "--plot", path("no/plot.png").string(), in, out},
         1},
        {"in-gain out of range", {"--in-gain", "20.5", in, out}, 2},
        {"ceiling not a number", {"--ceiling", "-3dB", in, out}, 2},
        {"block size zero", {"--block", "0", in, out}, 2},
        {"unknown option", {"--louder", in, out}, 2},
    };
    // Every file the test made itself; anything else in the folder after a run was written by the
    // renderer.
    const std::vector<std::string> inputs = {"in.wav",  "six.wav", "text.wav",
                                             "odd.wav", "fake.so", "folder"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = render(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("quenby-render: ", 0), 0u) << run.err;
        // A failed run must leave no output file behind, not even a partial one.
        EXPECT_EQ(othersThan(inputs), std::vector<std::string>{});
        // The case writing to a folder must not put anything inside it.
        EXPECT_TRUE(fs::is_empty(path("folder")));
    }
}

TEST_F(RenderTest, DemoMaterialIsDeterministicAndLoud) {
    // Two runs with the same length must give byte-identical files.
    ASSERT_EQ(render({"--generate-demo", path("a.wav").string(), "--seconds", "1.5"}).status, 0);
    ASSERT_EQ(render({"--generate-demo", path("b.wav").string(), "--seconds", "1.5"}).status, 0);
    EXPECT_EQ(contents(path("a.wav")), contents(path("b.wav")));
    RiffWaveInfo info;
    const DefaultClip demo = readWave(path("a.wav"), &info);
    EXPECT_EQ(info.getDescription(), "Linear PCM Floating Point, 44100Hz, 32bits, 2ch");
    // 1.5 s at 44100 Hz is 66150 frames.
    EXPECT_EQ(demo.getLength(), 66150u);
    double peak = 0.0;
    for (uint32_t p = 0; p < demo.getLength(); ++p)
        peak = std::max({peak, std::abs(demo.getValue(0, p)), std::abs(demo.getValue(1, p))});
    // The demo is 32-bit float, so it can hold samples above 1.0.
    EXPECT_GT(peak, 1.0) << "the demo has peaks above 0 dBFS";
}

// Our plug-ins with a quiet input reduce nothing: the output is the input raised
// by the input gain, frame for frame. These checks need the real limiter effect.
TEST_F(RenderTest, LimiterBelowCeilingOnlyAppliesInputGain) {
    constexpr uint32_t kFrames = 12000;
    const DefaultClip input = noiseClip(kFrames, 2, 0.25);
    writeWave(path("quiet.wav"), input, 3, 4);
    // 6 dB is a factor of 10^0.3, about 1.995, so the noise of amplitude 0.25 peaks near 0.5 after
    // gain.
    const double gain = std::pow(10.0, 6.0 / 20.0);
    // Every built plug-in, with four block sizes and both precisions, is held to the same result.
    for (const quenby_build::PluginBuild& build : quenby_build::kPlugins) {
        const char* plugin = build.path;
        for (const char* block : {"64", "512", "1000", "4096"}) {
            for (const char* precision : {"single", "double"}) {
                SCOPED_TRACE(std::string(plugin) + ", block " + block + ", " + precision);
                const RunResult run =
                    render({"--plugin", plugin, "--in-gain", "6", "--block", block, "--precision",
                            precision, "--plot", path("plot.png").string(),
                            path("quiet.wav").string(), path("out.wav").string()});
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_NE(run.out.find("largest reduction"), std::string::npos);
                // A plot file larger than 1000 bytes must have been written.
                EXPECT_TRUE(fs::file_size(path("plot.png")) > 1000);
                const DefaultClip output = readWave(path("out.wav"));
                ASSERT_EQ(output.getLength(), kFrames);
                double outputPeak = 0.0, worst = 0.0;
                for (uint32_t p = 0; p < kFrames; ++p)
                    for (uint32_t c = 0; c < 2; ++c) {
                        outputPeak = std::max(outputPeak, std::abs(output.getValue(c, p)));
                        worst = std::max(
                            worst, std::abs(output.getValue(c, p) - gain * input.getValue(c, p)));
                    }
                // Guards against a silent output passing as a match.
                EXPECT_GT(outputPeak, 0.1);
                // The tolerance of 1e-6 leaves room for rounding in the single precision path.
                EXPECT_LT(worst, 1e-6);
            }
        }
    }
}

// Frames by which `output` lags `input` (channel 0), found by cross-correlation
// over lags -maxLag .. maxLag.
int lagOf(const DefaultClip& input, const DefaultClip& output, int maxLag) {
    int best = 0;
    double bestScore = -1.0;
    const int frames = static_cast<int>(std::min(input.getLength(), output.getLength()));
    // For each lag, sums input times output shifted by that lag over every third frame and keeps
    // the lag with the highest sum; ties keep the smaller lag, since only a strictly higher score
    // replaces it. An output delayed by 5 frames scores highest at lag 5.
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0.0;
        // The bounds keep p + lag inside [0, frames) for negative and positive lags alike.
        for (int p = std::max(0, -lag); p < frames - std::max(0, lag); p += 3)
            score += input.getValue(0, p) * output.getValue(0, p + lag);
        if (score > bestScore)
            bestScore = score, best = lag;
    }
    return best;
}

// Searches the whole tree, subfolders included, for any name containing ".partial-".
bool hasPartialFiles(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            return true;
    return false;
}

// Regression: the renderer renamed its output over whatever the target was (a
// device node, a pipe), replaced symbolic links and overwrote its own input.
TEST_F(RenderTest, OutputsThatAreNotRegularFilesOrTheInputAreRefused) {
    writeWave(path("in.wav"), noiseClip(2000, 2, 0.5), 1, 2);
    const std::string original = contents(path("in.wav"));
    // A named pipe as the output target; it must still be a pipe after each case.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    fs::create_directory(path("sub"));
    // A hard link shares the input's file, so its path differs from the input's path while writing
    // to it would still overwrite the input.
    fs::create_hard_link(path("in.wav"), path("hard.wav"));
    fs::create_symlink(path("in.wav"), path("link-to-in.wav"));
    const std::string in = path("in.wav").string();
    const std::string fixture = QUENBY_RENDER_FIXTURE_PATH;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {"a named pipe", {in, path("pipe").string()}, "is a named pipe"},
        {"the input itself", {in, in}, "is the input file"},
        {"the input spelled otherwise", {in, path("sub/../in.wav").string()}, "is the input file"},
        {"a hard link to the input", {in, path("hard.wav").string()}, "is the input file"},
        {"a symbolic link to the input", {in, path("link-to-in.wav").string()}, "is the input"},
        {"the plot onto the input",
         {"--plot", path("link-to-in.wav").string(), in, path("out.wav").string()},
         "is the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs with the fixture, so the refusal cannot come from a plug-in problem.
        std::vector<std::string> arguments = {"--plugin", fixture};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = render(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // The input must keep its exact bytes after every refused case.
        EXPECT_EQ(contents(path("in.wav")), original);
        EXPECT_TRUE(fs::is_fifo(path("pipe")));
        EXPECT_FALSE(fs::exists(path("out.wav")));
        // path("") is the test folder itself.
        EXPECT_FALSE(hasPartialFiles(path("")));
    }

    // A symbolic link output stays a link; the file it names gets the output.
    std::ofstream(path("target.wav")) << "old";
    fs::create_symlink(path("target.wav"), path("link.wav"));
    // link.wav points to target.wav, which holds three bytes of text; the render must succeed
    // through the link.
    const RunResult run = render({"--plugin", fixture, in, path("link.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
    // The 2000 frames end up in the file the link names.
    EXPECT_EQ(readWave(path("target.wav")).getLength(), 2000u);
}

// Regression: a stopped or crashing render left OUT.wav.partial-XXXXXX behind.
TEST_F(RenderTest, StoppedOrCrashingRendersLeaveNoFileBehind) {
    // 30000 frames, so a behaviour set at frame 12000 strikes in the middle of the render.
    writeWave(path("in.wav"), noiseClip(30000, 2, 0.5), 3, 4);
    struct Case {
        const char* behaviour;
        int status;
        const char* message; // on stderr; empty: none expected
    };
    const Case cases[] = {
        {"signal=2@12000", 130, ""},
        {"signal=15@12000", 143, ""},
        {"signal=1@12000", 129, ""},
        {"crash@12000", 1, "render_fixture_effect.so crashed with a segmentation fault"},
        {"signal=6@12000", 1, "render_fixture_effect.so crashed with an abort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const RunResult run =
            render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--plot", path("plot.png").string(),
                    path("in.wav").string(), path("out.wav").string()},
                   // Sanitizer builds: the renderer's handler, not the sanitizer's,
                   // must see the crash.
                   "ASAN_OPTIONS=handle_segv=0 TSAN_OPTIONS=handle_segv=0 RENDER_FIXTURE=" +
                       std::string(c.behaviour));
        EXPECT_EQ(run.status, c.status) << run.err;
        // For an empty message, find returns 0, so the check passes whatever stderr holds.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const std::vector<std::string> left = othersThan({"in.wav"});
        EXPECT_EQ(left, std::vector<std::string>{});
        // Leftovers are removed so the next case starts from a clean folder and one failure does
        // not spread to the others.
        for (const std::string& name : left)
            fs::remove(path(name));
    }
}

// Regression: plug-ins that report their latency only once processing has
// started (or change it later) came out late, with their tail cut off.
TEST_F(RenderTest, LateAndChangingLatenciesAreRemoved) {
    constexpr uint32_t kFrames = 20011;
    const DefaultClip input = noiseClip(kFrames, 2, 0.9);
    writeWave(path("in.wav"), input, 3, 4);
    struct Case {
        const char* behaviour;
        const char* block;
        bool warns;
    };
    // Our own plug-ins grow their latency once, from N + (N - gcd) to 2N - 1,
    // inserting silence at the start of a call: "shift" does the same mid-file.
    const Case cases[] = {{"late", "1024", false},
                          {"late", "64", false},
                          {"shift=13000:333", "1000", true},
                          {"late,shift=15000:4095", "512", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + ", block " + c.block);
        const RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--block", c.block,
                                      path("in.wav").string(), path("out.wav").string()},
                                     std::string("RENDER_FIXTURE=") + c.behaviour);
        ASSERT_EQ(run.status, 0) << run.err;
        // "late" alone must not warn, while any case with "shift" must report that the latency
        // changed.
        EXPECT_EQ(run.err.find("latency changed") != std::string::npos, c.warns) << run.err;
        const DefaultClip output = readWave(path("out.wav"));
        ASSERT_EQ(output.getLength(), kFrames);
        int mismatches = 0;
        for (uint32_t p = 0; p < kFrames; ++p)
            for (uint32_t c2 = 0; c2 < 2; ++c2)
                mismatches += output.getValue(c2, p) != static_cast<float>(input.getValue(c2, p));
        EXPECT_EQ(mismatches, 0);
    }
}

// The limiters of Debian's lsp-plugins-vst and zam-plugins report their
// latency late; at quiet levels their output must line up with the input.
TEST_F(RenderTest, OtherPluginsComeOutAligned) {
    const char* const peers[] = {"/usr/lib/vst/lsp-plugins/limiter-stereo.so",
                                 "/usr/lib/vst/ZaMaximX2-vst.so"};
    DefaultClip input = noiseClip(44100, 2, 0.3);
    writeWave(path("in.wav"), input, 3, 4);
    int tested = 0;
    for (const char* peer : peers) {
        // Peers that are not installed are skipped, and the test counts only the ones it ran.
        if (!fs::exists(peer))
            continue;
        SCOPED_TRACE(peer);
        ++tested;
        // Their libraries' own leaks are not ours to report.
        const RunResult run =
            render({"--plugin", peer, path("in.wav").string(), path("out.wav").string()},
                   "ASAN_OPTIONS=detect_leaks=0");
        ASSERT_EQ(run.status, 0) << run.err;
        // The summary must not report a largest reduction beginning with 120.
        EXPECT_EQ(run.out.find("largest reduction  120"), std::string::npos) << run.out;
        const DefaultClip output = readWave(path("out.wav"));
        ASSERT_EQ(output.getLength(), input.getLength());
        // The output must line up with the input exactly, within a search of ±600 frames.
        EXPECT_EQ(lagOf(input, output, 600), 0);
    }
    if (tested == 0)
        GTEST_SKIP() << "neither lsp-plugins-vst nor zam-plugins is installed";
}

// Regression: half the samples of a 16-bit file came back one code lower.
TEST_F(RenderTest, IntegerFilesPassThroughUnchangedAtDefaultSettings) {
    // The same noise is written as 8-, 16-, 24- and 32-bit integer files in turn.
    const DefaultClip input = noiseClip(9000, 2, 0.5); // about -6 dBFS
    for (uint32_t bytes = 1; bytes <= 4; ++bytes) {
        SCOPED_TRACE(std::to_string(8 * bytes) + " bits");
        writeWave(path("in.wav"), input, 1, bytes);
        const RunResult run = render({"--plugin", quenby_build::kPlugins[0].path,
                                      path("in.wav").string(), path("out.wav").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        // Header and data must come out byte for byte as they went in.
        EXPECT_EQ(contents(path("out.wav")), contents(path("in.wav")));
    }
}

// Regression: cut files, clipping and NaN passed without a word, and the
// summary showed the float peak or "-inf" instead of what was written.
TEST_F(RenderTest, DataLossClippingAndNonFiniteOutputAreReported) {
    const DefaultClip loud = noiseClip(4000, 2, 0.9);
    writeWave(path("loud.wav"), loud, 3, 4);
    std::string cut = contents(path("loud.wav"));
    // 4000 frames of two 4-byte samples make a 32000-byte data chunk; cutting 16000 bytes leaves
    // 2000 frames while the header still declares 4000.
    cut.resize(cut.size() - 4000 * 8 / 2); // half the data chunk
    std::ofstream(path("cut.wav"), std::ios::binary) << cut;
    const std::string fixture = QUENBY_RENDER_FIXTURE_PATH;
    const std::string out = path("out.wav").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* environment;
        const char* warning;
        const char* summary;
    };
    const Case cases[] = {
        {"cut data chunk",
         {"--plugin", fixture, path("cut.wav").string(), out},
         "",
         "declares 4000 frames but holds 2000",
         "2000 frames"},
        {"clipped integer output",
         {"--plugin", fixture, "--param", "0=1", "--format", "int16", path("loud.wav").string(),
          out},
         "",
         "samples were clipped to full scale in the 16-bit integer output",
         "output peak        +0.00 dBFS"},
        {"non-finite output",
         {"--plugin", fixture, path("loud.wav").string(), out},
         "RENDER_FIXTURE=nan",
         "8000 output samples were not finite",
         "output peak        not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = render(c.arguments, c.environment);
        ASSERT_EQ(run.status, 0) << run.err;
        // Exactly one line on stderr: the single warning for the case.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    }
}

// Regression: messages named the library's check instead of the problem.
TEST_F(RenderTest, FailuresSayTheReasonInWords) {
    fs::create_directory(path("folder"));
    std::ofstream(path("text.wav")) << "just some text, not a wave file\n";
    std::ofstream(path("chunk.wav"), std::ios::binary) << riff_fixture::waveFile(
        {{"LIST", std::string(4, 'x'), 4000}, {"data", std::string(8, '\0')}});
    // Tag 6, named A-law in the expected message.
    std::ofstream(path("alaw.wav"), std::ios::binary) << riff_fixture::waveFile(
        {{"fmt ", riff_fixture::formatBody(6, 1, 8000, 8)}, {"data", std::string(8, '\0')}});
    const std::string out = path("out.wav").string();
    struct Case {
        std::string input;
        const char* reason;
    };
    const Case cases[] = {
        {path("folder").string(), ": is a directory"},
        {path("text.wav").string(), ": not a WAVE file"},
        {path("chunk.wav").string(), ": a chunk runs past the end of the file (size at riff"},
        {path("alaw.wav").string(), ": format A-law (tag 6) is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, c.input, out});
        EXPECT_EQ(run.status, 1);
        // The message must name the input path followed directly by the reason.
        EXPECT_NE(run.err.find("cannot read " + c.input + c.reason), std::string::npos) << run.err;
    }

    // A full disk: a small file system of its own, where the system allows one.
    writeWave(path("in.wav"), noiseClip(100000, 2, 0.5), 3, 4);
    fs::create_directory(path("small"));
    // this->run is needed because the variable being declared, also named run, hides the member.
    // unshare gives the shell a private mount namespace; the shell mounts a 64 KiB tmpfs over
    // small and then execs the renderer, with "$0" being the quoted renderer path and "$@" its
    // arguments.
    const RunResult run = this->run("unshare --mount sh -c 'mount -t tmpfs -o size=64k none " +
                                        quoted(path("small").string()) +
                                        " && exec \"$0\" \"$@\"' " + quoted(QUENBY_RENDER_PATH),
                                    {"--no-progress", "--plugin", QUENBY_RENDER_FIXTURE_PATH,
                                     path("in.wav").string(), path("small/out.wav").string()});
    // Where unshare or mount is refused, their error text is on stderr and the test is skipped
    // instead of failed.
    if (run.err.find("unshare") != std::string::npos || run.err.find("mount") != std::string::npos)
        GTEST_SKIP() << "no private mount namespace here: " << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + path("small/out.wav").string() +
                           ": no space left on device"),
              std::string::npos)
        << run.err;
}

TEST_F(RenderTest, LevelsBetweenStepsAreAppliedAndSaidSo) {
    writeWave(path("in.wav"), noiseClip(3000, 2, 0.1), 3, 4);
    // Both levels fall between entries of the 0.1 dB lists: the renderer is expected to apply 0.05
    // as 0.0 and 3.14 as 3.1, and say so on stderr.
    const RunResult run =
        render({"--plugin", quenby_build::kPlugins[0].path, "--ceiling", "0.05", "--in-gain",
                "3.14", path("in.wav").string(), path("out.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--ceiling 0.05 dB is applied as 0.0 dB"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--in-gain 3.14 dB is applied as 3.1 dB"), std::string::npos) << run.err;
}

TEST_F(RenderTest, HelpVersionAndPluginInfoAnswerWithoutLoadingAnything) {
    RunResult run = render({"--version"});
    EXPECT_EQ(run.status, 0);
    // The version line is the program name and the built version, and nothing more.
    EXPECT_EQ(run.out, std::string("quenby-render ") + quenby_build::kVersion + "\n");
    run = render({"--help"});
    EXPECT_EQ(run.status, 0);
    // The help must mention the default block size, the exit statuses, --json and the short -o
    // option.
    for (const char* text : {"default 1024", "Exit status", "130 SIGINT", "--json", "-o, "})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;

    const std::string info = quoted(QUENBY_PLUGIN_INFO_PATH);
    run = this->run(info, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: plugin-info"), std::string::npos);
    // Regression: a record with a wrong magic number crashed plugin-info.
    run = this->run("RENDER_FIXTURE=badmagic " + info, {QUENBY_RENDER_FIXTURE_PATH});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("effect record is not valid"), std::string::npos) << run.err;
}

TEST(RenderProgress, LineFitsTheTerminalAndEstimatesTheTimeLeft) {
    for (int width : {10, 20, 40, 62, 80, 200}) {
        for (double fraction : {0.0, 0.25, 1.0}) {
            // For every width and fraction, the line must be shorter than the terminal width.
            const std::string line = render::progressLine(width, fraction, 30.0);
            EXPECT_LT(static_cast<int>(line.size()), width) << width << " columns: " << line;
        }
    }
    // A quarter done after 30 s makes 120 s in total, so 90 s are left, shown as 1:30.
    EXPECT_NE(render::progressLine(80, 0.25, 30.0).find("1:30 left"), std::string::npos);
    // Half done after 4000 s leaves 4000 s, which is 1 h 6 min 40 s, shown as 1:06:40.
    EXPECT_NE(render::progressLine(80, 0.5, 4000.0).find("1:06:40 left"), std::string::npos);
}

// Regression: the time axis's labels overlapped on short files and counted
// seconds up to 3600 for an hour.
TEST(RenderPlot, TimeAxisLabelsNeverOverlapAndUseMinutesAndHours) {
    struct Case {
        double seconds;
        const char* title;
        const char* someLabel;
    };
    const Case cases[] = {{0.006, "Time (s)", "0.000"},
                          {0.3, "Time (s)", "0.10"},
                          {1.0, "Time (s)", "0.5"},
                          {8.0, "Time (s)", "4.0"},
                          {119.0, "Time (s)", "60"},
                          {600.0, "Time (m:ss)", "5:00"},
                          {3600.0, "Time (h:mm:ss)", "0:30:00"},
                          {5 * 3600.0, "Time (h:mm:ss)", "2:00:00"}};
    const render::PlotText text(13);
    // Label widths are measured with a real font, so the test cannot run without one.
    ASSERT_TRUE(text.hasFont()) << "fonts-liberation provides the plot's face";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The cases range from 6 ms to five hours and must switch the title from seconds to m:ss
        // and then to h:mm:ss.
        const render::TimeAxis axis = render::timeAxis(c.seconds, text);
        EXPECT_EQ(axis.title, c.title);
        ASSERT_GE(axis.labels.size(), 2u);
        bool found = false;
        for (std::size_t i = 0; i < axis.labels.size(); ++i) {
            const render::AxisLabel& label = axis.labels[i];
            found = found || label.text == c.someLabel;
            EXPECT_GE(label.left, 0);
            // Every label must lie inside the image.
            EXPECT_LE(label.left + label.width, render::plotImageWidth());
            if (i > 0) {
                // Each label must start after the previous one ends, so labels run left to right
                // with a gap between them.
                EXPECT_GT(label.left, axis.labels[i - 1].left + axis.labels[i - 1].width)
                    << label.text << " overlaps " << axis.labels[i - 1].text;
            }
        }
        EXPECT_TRUE(found) << c.someLabel;
    }
}

// A 997 Hz sine at -23 dBFS on both channels measures -23 LUFS (EBU Tech 3341,
// case 1) and a true peak of -23 dBTP; --analyze renders nothing.
TEST_F(RenderTest, AnalyzeMeasuresLoudnessAndTruePeak) {
    // 20 s at 48 kHz is 960000 frames.
    constexpr uint32_t kFrames = 20 * 48000;
    DefaultClip sine(kFrames, 2);
    // -23 dBFS is an amplitude of 10^(-23/20), about 0.0708.
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    for (uint32_t p = 0; p < kFrames; ++p)
        for (uint32_t c = 0; c < 2; ++c)
            sine.setValue(c, p, amplitude * std::sin(2 * 3.14159265358979 * 997.0 * p / 48000.0));
    {
        RiffWriter writer(path("sine.wav").string(), RiffWaveInfo(3, 48000, 2, 4));
        writer.write(sine);
        writer.close();
    }
    // With --json -, the JSON goes to stdout, while the human-readable summary is checked on
    // stderr.
    const RunResult run = render({"--analyze", path("sine.wav").string(), "--json", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("  loudness           -23.0 LUFS, range 0.0 LU"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("  true peak          -22.99 dBTP"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"integratedLufs\": -23.0"), std::string::npos) << run.out;
    // Analysis alone must write no file next to the input.
    EXPECT_EQ(othersThan({"sine.wav"}), std::vector<std::string>{});
}

// A batch renders every file it can, one line each, exits 1 when any failed,
// and gives the same files whatever the number of parallel renders.
TEST_F(RenderTest, BatchesRenderEveryFileInParallelAlike) {
    fs::create_directory(path("in"));
    const std::vector<std::string> names = {"a.wav", "b.wav", "bad.wav", "c.wav"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "bad.wav")
            std::ofstream(path("in/bad.wav")) << "no wave\n";
        else
            writeWave(path("in/" + names[i]), noiseClip(30000 + 1000 * i, 2, 0.95), 1, 3);
    }
    std::vector<std::string> inputs;
    for (const std::string& name : names)
        inputs.push_back(path("in/" + name).string());
    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::vector<std::string> arguments = {"--in-gain", "6",
                                              "-j",        jobs,
                                              "-o",        path(std::string("out") + jobs).string(),
                                              "--json",    path("run.json").string()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        // No --plugin is given, so the plug-in comes from the folder named in QUENBY_PLUGIN_DIR.
        const RunResult run =
            render(arguments, "QUENBY_PLUGIN_DIR=" +
                                  fs::path(quenby_build::kPlugins[0].path).parent_path().string());
        // One failed file makes the whole batch exit with 1, while the others are still rendered.
        EXPECT_EQ(run.status, 1) << run.err;
        // Exactly one line on stdout for each of the four inputs.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
        EXPECT_NE(run.out.find("bad.wav: failed: cannot read"), std::string::npos) << run.out;
        const std::string json = contents(path("run.json"));
        // The test fixes the number of opening braces at 1 + 4 + 3 * 2 = 11, with the 3 matching
        // the files that rendered.
        EXPECT_EQ(std::count(json.begin(), json.end(), '{'), 1 + 4 + 3 * 2) << json;
        EXPECT_NE(json.find("\"status\": \"failed\""), std::string::npos);
        EXPECT_NE(json.find("\"truePeakDbtp\": "), std::string::npos);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            const fs::path output = path(std::string("out") + jobs + "/" + name);
            ASSERT_TRUE(fs::exists(output)) << output;
            // The run with -j 1 records each output's bytes, and the run with -j 3 must reproduce
            // them exactly.
            if (first.count(name) == 0)
                first[name] = contents(output);
            else
                EXPECT_EQ(contents(output), first[name]) << name << " differs with -j " << jobs;
        }
        // The failed input must leave no output file.
        EXPECT_FALSE(fs::exists(path(std::string("out") + jobs + "/bad.wav")));
    }
}

// FLAC, AIFF and Ogg/Vorbis come in through libsndfile; FLAC goes out as well,
// and integer samples keep every code on the way.
TEST_F(RenderTest, OtherFileTypesAreReadAndFlacIsWritten) {
    const DefaultClip input = noiseClip(5000, 2, 0.5);
    std::vector<double> interleaved(5000 * 2);
    for (uint32_t p = 0; p < 5000; ++p)
        for (uint32_t c = 0; c < 2; ++c)
            interleaved[p * 2 + c] = input.getValue(c, p);
    struct Type {
        const char* name;
        int format;
    };
    // 16-bit FLAC, 24-bit AIFF and lossy Ogg Vorbis, all written from the same noise.
    const Type types[] = {{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                          {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
    for (const Type& type : types) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = type.format;
        SNDFILE* file = sf_open(path(type.name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_double(file, interleaved.data(), 5000);
        sf_close(file);
    }
    const std::string plugin = quenby_build::kPlugins[0].path;
    RunResult run =
        render({"--plugin", plugin, path("in.flac").string(), path("out.flac").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("FLAC, Linear PCM Integer, 44100Hz, 16bits, 2ch"), std::string::npos);
    const auto samples = [](const fs::path& file) {
        SF_INFO info{};
        SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
        // Reading both files as 16-bit shorts compares the FLAC codes exactly.
        std::vector<short> values(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_short(handle, values.data(), info.frames);
        sf_close(handle);
        return values;
    };
    EXPECT_EQ(samples(path("out.flac")), samples(path("in.flac")));

    for (const char* name : {"in.aiff", "in.ogg"}) {
        SCOPED_TRACE(name);
        run = render({"--plugin", plugin, path(name).string(), path("out.wav").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const DefaultClip output = readWave(path("out.wav"));
        ASSERT_EQ(output.getLength(), 5000u);
        // A lossy Vorbis file cannot match sample for sample, so only the length and an alignment
        // at lag 0 are checked.
        EXPECT_EQ(lagOf(input, output, 100), 0);
    }
    run = render({"--plugin", plugin, "--format", "float32", path("in.flac").string(),
                  path("x.flac").string()});
    // A float32 sample format for a FLAC output is refused as a usage error.
    EXPECT_EQ(run.status, 2) << run.err;
}

// WAVE outputs whose size a WAVE header cannot state are written as RF64.
TEST(RenderFiles, OutputsTooLargeForWaveBecomeRf64) {
    const std::string file = ::testing::TempDir() + "/rf64-test.wav";
    render::AudioFormat format;
    format.channels = 2;
    format.bytesPerSample = 2;
    std::vector<double> values = {0.5, -0.5, 0.25, -1.0};
    render::Quantiser stored(format);
    // The values are first rounded to what 16-bit storage holds, so the read-back can be compared
    // for equality.
    for (double& value : values)
        value = stored(value);
    for (uint64_t limit : {uint64_t{1000}, render::AudioWriter::kWaveLimitBytes}) {
        SCOPED_TRACE(limit);
        // 1000 frames of 4 bytes pass a limit of 1000 bytes, not the real one.
        {
            const auto writer = render::openAudioWriter(file, file, format, 1000, limit);
            // 500 writes of 2 frames each make the 1000 frames declared to openAudioWriter.
            for (int i = 0; i < 500; ++i)
                writer->write(values.data(), 2);
            writer->close();
        }
        const auto reader = render::openAudioReader(file);
        EXPECT_EQ(reader->format().container,
                  limit == 1000 ? render::Container::Rf64 : render::Container::Wave);
        EXPECT_EQ(reader->frames(), 1000u);
        std::vector<double> back(4);
        // Only the first two frames are read back and compared.
        reader->read(back.data(), 2);
        EXPECT_EQ(back, values);
    }
    std::remove(file.c_str());
}

} // namespace
