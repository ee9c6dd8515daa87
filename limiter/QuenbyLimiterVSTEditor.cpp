/*
 * Builds the limiter's controls and reduction meter each time the frame opens, and passes values
 * between them and the effect. A turned knob or clicked button reaches doValueChanged, which
 * writes the effect first and then passes the value on through the editor's own setParameter.
 * doParameterUpdate always shows what the effect now holds. On each idle while open, followHost
 * redisplays any control that differs from the effect, unless beginEdit has marked its parameter
 * as under a gesture, and updateMeter turns the limiter's smallest gain factor into a meter
 * fraction no more often than every kMeterIntervalMs. The control pointers exist only between
 * doControlSetUp and the frame's closing, so every path that uses them checks isOpen first.
 */
#include "limiter/QuenbyLimiterVSTEditor.h"

#include "framework/trace.h"
#include "limiter/QuenbyLimiterParameters.h"
#include "limiter/QuenbyLimiterSites.h"
#include "limiter/QuenbyLimiterVST.h"
#include "platform/clock.h"
#include "resources/editor_layout.h"
#include "resources/resource_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace VSTGUI;
namespace params = QuenbyLimiterParameters;

// Ten wheel notches sweep a knob across its whole normalised 0..1 range.
constexpr float kWheelStep = 0.1f;
// Handed to the meter's setDecreaseStepValue, so a falling reduction steps down rather than
// dropping at once.
constexpr float kMeterDecay = 0.1f;
// What the meter counts for a reduction factor at or below 0 (60 dB, full scale).
constexpr double kSmallestFactor = 0.001;

CRect rectOf(const resources::PixelRect& r) {
    return CRect(r.left, r.top, r.right, r.bottom);
}

// The meter's value for a gain reduction factor: its reduction in dB, held
// within 0..full scale, over full scale.
float meterValueFor(double factor) {
    // Example with an 18 dB full scale: a factor of 0.5 gives 20·log10(0.5) ≈ −6.02, so 6.02 dB,
    // and a meter value of about 0.334. A NaN fails both comparisons and counts as
    // kSmallestFactor.
    const double x = factor > 1.0 ? 1.0 : (factor > 0.0 ? factor : kSmallestFactor);
    double reductionDb = std::fabs(20.0 * std::log10(x));
    if (reductionDb > resources::kMeterFullScaleDb)
        reductionDb = resources::kMeterFullScaleDb;
    // Written as a negated comparison so that a NaN would also read as no reduction.
    if (!(reductionDb > 0.0))
        reductionDb = 0.0;
    return static_cast<float>(reductionDb * (1.0 / resources::kMeterFullScaleDb));
}

// A bitmap loaded for the controls; the loader's own reference is dropped when
// the controls hold theirs (or when setting up fails).
class LoadedBitmap {
public:
    explicit LoadedBitmap(int resourceId)
        : bitmap_(new CBitmap(resourceId)) {}
    // Runs when doControlSetUp leaves its scope, whether it returns normally or throws.
    ~LoadedBitmap() { bitmap_->forget(); }
    // Copying is deleted so that each bitmap made in the constructor is forgotten exactly once.
    LoadedBitmap(const LoadedBitmap&) = delete;
    LoadedBitmap& operator=(const LoadedBitmap&) = delete;
    CBitmap* get() const { return bitmap_; }

private:
    CBitmap* bitmap_;
};

} // namespace

QuenbyLimiterVSTEditor::QuenbyLimiterVSTEditor(QuenbyLimiterVST* effect)
    : AbstractGUIEditor(effect) {
    // Loaded once for the editor's life; the controls made at each opening draw over it.
    setBackgroundBitmap(new CBitmap(resources::kBackgroundBitmap));
}

QuenbyLimiterVST& QuenbyLimiterVSTEditor::limiter() const {
    // The constructor only accepts a QuenbyLimiterVST, so this downcast matches the effect it
    // registered with.
    return *static_cast<QuenbyLimiterVST*>(getAudioEffect());
}

double QuenbyLimiterVSTEditor::readMaxReduction() {
    return limiter().getMaxReduction();
}

std::string QuenbyLimiterVSTEditor::getParameterText(VstInt32 index) {
    // Eight characters and a terminator; presetting the last byte keeps the text terminated even
    // if the effect fills all eight. The buffer is reused for the label after the display text has
    // been copied into text.
    char buffer[9];
    buffer[8] = '\0';
    limiter().getParameterDisplay(index, buffer);
    std::string text = buffer;
    text += ' ';
    limiter().getParameterLabel(index, buffer);
    text += buffer;
    return text;
}

bool QuenbyLimiterVSTEditor::hardLimitSelected() const {
    const spl::PluginParameter* hardLimit = limiter().getPluginParameter(params::kHardLimit);
    // A missing parameter reads as off. Because the display text is compared, only the value that
    // shows kEnableText lights the button.
    return hardLimit != nullptr && hardLimit->getDisplayText() == params::kEnableText;
}

void QuenbyLimiterVSTEditor::doFrameSetUp(CFrame* /*frame*/) {
    // Knobs follow linear mouse movement.
    setKnobMode(kLinearMode);
}

void QuenbyLimiterVSTEditor::doControlCleanUp() {
}

void QuenbyLimiterVSTEditor::doControlSetUp(CFrame* frame) {
    spl::traceStep("QuenbyLimiterVSTEditor::doControlSetUp()", QuenbyLimiterSites::kUnit,
                   QuenbyLimiterSites::kDoControlSetUpTrace);
    // No gesture outlives the frame it was made in.
    editing = 0;
    const LoadedBitmap knob(resources::kKnobBitmap);
    const LoadedBitmap button(resources::kButtonBitmap);
    // The knob bitmap stacks its frames vertically, so one frame's height is the strip's height
    // over the frame count; for example, 1010 px over 101 frames is 10 px.
    const int frameHeight = knob.get()->getHeight() / resources::kKnobFrameCount;

    // Each control's tag is its parameter index, which doValueChanged uses to route changes to the
    // effect.
    inGainKnob = frame->addView(std::make_unique<CAnimKnob>(
        rectOf(resources::kInGainKnobRect), this, params::kInGain, resources::kKnobFrameCount,
        frameHeight, knob.get(), CPoint(0, 0)));
    inGainKnob->setTransparency(true);
    inGainKnob->setDefaultValue(static_cast<float>(params::kInGainList.defaultNormalized));
    inGainKnob->setMouseEnabled(true);
    inGainKnob->setWheelInc(kWheelStep);

    ceilingKnob = frame->addView(std::make_unique<CAnimKnob>(
        rectOf(resources::kCeilingKnobRect), this, params::kCeiling, resources::kKnobFrameCount,
        frameHeight, knob.get(), CPoint(0, 0)));
    ceilingKnob->setDefaultValue(static_cast<float>(params::kCeilingList.defaultNormalized));
    ceilingKnob->setMouseEnabled(true);
    ceilingKnob->setWheelInc(kWheelStep);
    ceilingKnob->setTransparency(true);

    inGainText = frame->addView(std::make_unique<CTextLabel>(
        rectOf(resources::kInGainTextRect), getParameterText(params::kInGain).c_str()));
    inGainText->setTransparency(true);

    ceilingText = frame->addView(std::make_unique<CTextLabel>(
        rectOf(resources::kCeilingTextRect), getParameterText(params::kCeiling).c_str()));
    ceilingText->setTransparency(true);

    hardLimitButton = frame->addView(std::make_unique<COnOffButton>(
        rectOf(resources::kHardLimitButtonRect), this, params::kHardLimit, button.get(), 0));
    hardLimitButton->setTransparency(true);

    const LoadedBitmap meterOff(resources::kMeterOffBitmap);
    const LoadedBitmap meterOn(resources::kMeterOnBitmap);
    // The lit image's size at the meter's corner, corners in order.
    const int left = resources::kReductionMeterRect.left;
    const int top = resources::kReductionMeterRect.top;
    // The meter takes the lit bitmap's size, not the right and bottom edges of
    // kReductionMeterRect.
    const int right = left + meterOn.get()->getWidth();
    const int bottom = top + meterOn.get()->getHeight();
    reductionMeter = frame->addView(
        std::make_unique<CVuMeter>(CRect(std::min(left, right), std::min(top, bottom),
                                         std::max(left, right), std::max(top, bottom)),
                                   meterOn.get(), meterOff.get(), resources::kMeterSegments));
    reductionMeter->setDecreaseStepValue(kMeterDecay);
    reductionMeter->setTransparency(true);

    // The first idle after opening feeds the meter.
    lastMeterUpdate = platform::tickCountMs() - kMeterIntervalMs - 1;
}

void QuenbyLimiterVSTEditor::doControlUpdate() {
    // Gives each newly made control the effect's current value when the editor opens.
    for (VstInt32 index : {params::kInGain, params::kCeiling, params::kHardLimit})
        setParameter(index, limiter().getParameter(index));
}

void QuenbyLimiterVSTEditor::doParameterUpdate(VstInt32 index, float /*value*/) {
    if (!isOpen())
        return;
    // What the effect now holds, not what was passed: the controls show the effect.
    const float value = limiter().getParameter(index);
    switch (index) {
    case params::kInGain:
        inGainKnob->setValue(value);
        inGainText->setText(getParameterText(index).c_str());
        break;
    case params::kCeiling:
        ceilingKnob->setValue(value);
        ceilingText->setText(getParameterText(index).c_str());
        break;
    case params::kHardLimit:
        // Uses the display text rather than the raw value, so a value of 0.7, which displays as
        // disabled, shows the button off.
        hardLimitButton->setValue(hardLimitSelected() ? 1.0f : 0.0f);
        break;
    default:
        break;
    }
}

void QuenbyLimiterVSTEditor::doValueChanged(CDrawContext* /*context*/, CControl* control) {
    const float value = control->getValue();
    const long tag = control->getTag();
    // A negative tag becomes a huge unsigned number, so this one comparison lets only tags 0
    // through kHardLimit reach the effect.
    if (static_cast<unsigned long>(tag) <= static_cast<unsigned long>(params::kHardLimit)) {
        const auto index = static_cast<VstInt32>(tag);
        limiter().setParameter(index, value);
        setParameter(index, value);
    }
    // Marks the frame for redrawing, which the base idle then carries out.
    if (frame != nullptr)
        frame->setDirty();
}

void QuenbyLimiterVSTEditor::beginEdit(VstInt32 index) {
    // Indices outside the parameter range set no bit, which keeps the shift within the mask, but
    // they are still forwarded to the host.
    if (index >= 0 && index < params::kCount)
        editing |= 1u << index;
    AbstractGUIEditor::beginEdit(index);
}

void QuenbyLimiterVSTEditor::endEdit(VstInt32 index) {
    if (index >= 0 && index < params::kCount)
        editing &= ~(1u << index);
    AbstractGUIEditor::endEdit(index);
}

void QuenbyLimiterVSTEditor::followHost() {
    const auto notEditing = [this](VstInt32 index) { return (editing & (1u << index)) == 0; };
    // Floats are compared exactly, so any difference triggers a redisplay. doParameterUpdate
    // ignores the value argument and rereads the effect.
    if (notEditing(params::kInGain) &&
        inGainKnob->getValue() != limiter().getParameter(params::kInGain))
        doParameterUpdate(params::kInGain, 0.0f);
    if (notEditing(params::kCeiling) &&
        ceilingKnob->getValue() != limiter().getParameter(params::kCeiling))
        doParameterUpdate(params::kCeiling, 0.0f);
    if (notEditing(params::kHardLimit) &&
        hardLimitButton->getValue() != (hardLimitSelected() ? 1.0f : 0.0f))
        doParameterUpdate(params::kHardLimit, 0.0f);
}

void QuenbyLimiterVSTEditor::updateMeter() {
    const uint32_t now = platform::tickCountMs();
    // The unsigned difference works across the wrap: a last update at 4294967290 and now at 45
    // give 51, so the meter updates. Updates are therefore at least 51 ms apart.
    if (now - lastMeterUpdate <= kMeterIntervalMs)
        return;
    reductionMeter->setValue(meterValueFor(readMaxReduction()));
    lastMeterUpdate = now;
}

void QuenbyLimiterVSTEditor::idle() {
    // The controls exist only while the editor is open.
    if (isOpen()) {
        followHost();
        updateMeter();
    }
    // Runs after the updates above, so their changes are drawn during this same idle.
    AbstractGUIEditor::idle();
}
