// The built plug-ins, for suites that run every case against each of them, with
// the constants their quenby_add_plugin calls gave them (quenby_plugins.h).
#pragma once

#include "host/aeffect.h"

#include "quenby_plugins.h"

#include <ostream>
#include <string>

using Build = quenby_build::PluginBuild;

inline constexpr const auto& kBuilds = quenby_build::kPlugins;

// The test name of a build: its target name with '_' for '-'.
inline std::string buildName(const Build& build) {
    std::string name = build.target;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

inline void PrintTo(const Build& build, std::ostream* out) {
    *out << build.target;
}
