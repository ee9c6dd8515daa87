// plugin-info: loads VST 2.4 plug-in libraries through their exported entry
// point and prints each one's identity, latency and parameters.
//
// Usage: plugin-info <plugin.so>...
// Exit status 0 when every library loaded and produced a valid effect, 1 when
// any did not, 2 for a bad command line.
#include "tools/hostkit/hostkit.h"
#include "tools/render/console.h"

#include "quenby_plugins.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Prints the flags in hex, then the names of the known bits that are set, for example " (editor,
// replacing)".
void printFlags(VstInt32 flags) {
    std::printf("  flags           0x%04X", static_cast<unsigned>(flags));
    const struct {
        VstInt32 bit;
        const char* name;
    } known[] = {{effFlagsHasEditor, "editor"},
                 {effFlagsCanReplacing, "replacing"},
                 {effFlagsCanDoubleReplacing, "double replacing"},
                 {effFlagsProgramChunks, "chunks"},
                 {effFlagsIsSynth, "synth"}};
    // The separator starts as the opening bracket and becomes a comma after the first name. So it
    // begins with a comma only if some name was printed, and only then is ")" added.
    const char* separator = " (";
    for (const auto& flag : known) {
        if ((flags & flag.bit) != 0) {
            std::printf("%s%s", separator, flag.name);
            separator = ", ";
        }
    }
    std::printf("%s\n", separator[0] == ',' ? ")" : "");
}

// The library is declared first and the effect last, so they go out of scope in reverse order. The
// effect is therefore closed while the host still records calls and before the library is
// unloaded. A load failure throws out of here to main.
bool describe(const char* path) {
    hostkit::PluginLibrary library(path);
    // Both names are looked up to report which exist; hostEntryPoint then picks VSTPluginMain when
    // it is present.
    const bool hasVstPluginMain = library.entryPoint("VSTPluginMain") != nullptr;
    const bool hasMain = library.entryPoint("main") != nullptr;
    hostkit::Host host;
    hostkit::Effect effect(host.instantiate(library.hostEntryPoint()));
    if (!effect.valid()) {
        std::fprintf(stderr, "%s: the entry point returned no effect\n", path);
        return false;
    }
    // Nothing else of a record without the magic number may be trusted, not
    // even its dispatcher (and so not effClose either).
    if (effect.aeffect()->magic != kEffectMagic || effect.aeffect()->dispatcher == nullptr) {
        std::fprintf(stderr, "%s: not a VST 2.4 plug-in (its effect record is not valid)\n", path);
        // Released, so the Effect's destructor sends no effClose through that dispatcher.
        [[maybe_unused]] AEffect* abandoned = effect.release();
        return false;
    }
    // The effect is opened and given a sample rate before anything is queried, as a host would do.
    effect.dispatch(effOpen);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    const AEffect& record = *effect.aeffect();

    std::printf("%s\n", path);
    std::printf("  entry points    %s%s%s\n", hasVstPluginMain ? "VSTPluginMain" : "",
                hasVstPluginMain && hasMain ? ", " : "", hasMain ? "main" : "");
    std::printf("  effect name     %s\n", effect.text(effGetEffectName).c_str());
    std::printf("  vendor          %s\n", effect.text(effGetVendorString).c_str());
    std::printf("  product         %s\n", effect.text(effGetProductString).c_str());
    std::printf("  vendor version  %ld\n", static_cast<long>(effect.dispatch(effGetVendorVersion)));
    std::printf("  unique id       %s (0x%08X)\n", hostkit::fourCharText(record.uniqueID).c_str(),
                static_cast<unsigned>(record.uniqueID));
    std::printf("  VST version     %ld\n", static_cast<long>(effect.dispatch(effGetVstVersion)));
    std::printf("  category        %ld\n", static_cast<long>(effect.dispatch(effGetPlugCategory)));
    std::printf("  inputs/outputs  %d / %d\n", record.numInputs, record.numOutputs);
    std::printf("  latency         %d frames\n", record.initialDelay);
    printFlags(record.flags);
    std::printf("  programs        %d\n", record.numPrograms);
    std::printf("  parameters      %d\n", record.numParams);
    // Each parameter's name, display and label are read with 256-byte buffers, the text() default.
    for (VstInt32 index = 0; index < record.numParams; ++index) {
        std::printf("    %d  %-8s  value %.4f  display \"%s\"  label \"%s\"\n", index,
                    effect.text(effGetParamName, index).c_str(),
                    static_cast<double>(effect.getParameter(index)),
                    effect.text(effGetParamDisplay, index).c_str(),
                    effect.text(effGetParamLabel, index).c_str());
    }
    return true;
}

} // namespace

constexpr const char* kUsage = "usage: plugin-info <plugin.so>...\n"
                               "Prints what each VST 2.4 plug-in library reports through its "
                               "entry point.\n"
                               "Exit status: 0 all described, 1 any library failed, 2 bad "
                               "command line.\n";

int main(int argc, char** argv) {
    // UTF-8 throughout, also for Windows paths outside the system's code page.
    const std::vector<std::string> arguments = console::start(argc, argv);
    if (arguments.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // Every option is checked before any library is loaded, so a bad option ends the run with
        // status 2 and nothing printed for any library.
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("plugin-info %s\n", quenby_build::kVersion);
            return 0;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "plugin-info: unknown option %s\n%s", argument.c_str(), kUsage);
            return 2;
        }
    }
    bool allLoaded = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        try {
            // describe is called before the &&, so every library is described even after an
            // earlier one failed.
            allLoaded = describe(arguments[i].c_str()) && allLoaded;
        } catch (const std::exception& error) {
            // Loader errors and any other exception count as a failure for this library, and the
            // loop goes on with the next.
            std::fprintf(stderr, "%s\n", error.what());
            allLoaded = false;
        }
    }
    return allLoaded ? 0 : 1;
}
