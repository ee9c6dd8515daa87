// A small effect on the adapter for tests: three parameters shaped like the
// limiter's, and a doProcess whose behaviour the test chooses.
#pragma once

#include "framework/floatformatter.h"
#include "framework/pluginadapter.h"
#include "spl/clip.h"

#include <cstdint>
#include <functional>
#include <string>

class ScriptedEffect : public spl::AbstractAudioEffect {
public:
    // What doProcess does; the default copies input to output.
    std::function<void(spl::Clip& input, spl::Clip& output)> script;
    // These counters are set before the script runs, so tests can see what the adapter passed even
    // when a script replaces the processing.
    int processCalls = 0;
    uint32_t lastInputLength = 0;
    uint32_t lastInputChannels = 0;

    explicit ScriptedEffect(bool withParameters = true)
        : AbstractAudioEffect(nullptr, 3) {
        setNumInputs(2);
        setNumOutputs(2);
        // With false, no parameter is ever set, so tests can see how the adapter behaves with
        // empty parameter slots.
        if (withParameters)
            doParameterSetup();
        doComponentSetup();
    }
    ~ScriptedEffect() override { doComponentCleanup(); }

    void doProcess(spl::Clip& input, spl::Clip& output) override {
        ++processCalls;
        lastInputLength = input.getLength();
        lastInputChannels = input.getChannels();
        if (script) {
            script(input, output);
            return;
        }
        // The default copy covers only the input's length and channels. Any further frames or
        // channels of the output are left as they were.
        for (uint32_t p = 0; p < input.getLength(); ++p)
            for (uint32_t c = 0; c < input.getChannels(); ++c)
                output.setValue(c, p, input.getValue(c, p));
    }

    void doParameterSetup() override {
        setPluginParameter(0, tenths("InGain", "dB", 0));
        // Ceiling starts at -200, so its values run from -20.0 to 0.0 dB in steps of 0.1, while
        // InGain runs from 0.0 to 20.0.
        setPluginParameter(1, tenths("Ceiling", "dB", -200));
        auto* hardLimit = new spl::PluginParameter;
        hardLimit->name = "HardLimit";
        hardLimit->label = "";
        hardLimit->values = {0.0, 1.0};
        hardLimit->texts = {"disable", "enable"};
        setPluginParameter(2, hardLimit);
    }
    void doComponentSetup() override {}
    void doComponentCleanup() override {}

    using AbstractAudioEffect::property;

private:
    // 201 entries first / 10 .. first / 10 + 20.
    static spl::PluginParameter* tenths(const char* name, const char* label, int first) {
        const spl::FixedWidthFloatFormatter formatter(3);
        auto* parameter = new spl::PluginParameter;
        parameter->name = name;
        parameter->label = label;
        // Each value is an integer divided by 10, not a running sum of 0.1. This keeps rounding
        // error from building up, so the last Ceiling value is exactly 0.0.
        for (int k = first; k <= first + 200; ++k) {
            parameter->values.push_back(k / 10.0);
            parameter->texts.push_back(formatter.format(k / 10.0));
        }
        return parameter;
    }
};
