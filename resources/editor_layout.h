// Where the editor's controls lie in its window, and the frame layouts of the
// images they are drawn from. The background image is drawn for these places
// (the captions, the plates behind the value texts, the meter's well and its dB
// scale), so the editor and the image generator take them from here.
//
// Rectangles are in pixels from the window's top-left corner, as left, top,
// right, bottom: right - left pixels wide and bottom - top pixels high.
#pragma once

namespace resources {

struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
};

// The window: the background image's size.
inline constexpr PixelRect kEditorRect{0, 0, 640, 160};

inline constexpr PixelRect kInGainKnobRect{100, 35, 170, 105};
inline constexpr PixelRect kInGainTextRect{100, 20, 170, 35};
inline constexpr PixelRect kCeilingKnobRect{195, 35, 265, 105};
inline constexpr PixelRect kCeilingTextRect{195, 20, 265, 35};
inline constexpr PixelRect kHardLimitButtonRect{503, 95, 583, 145};
// The gain-reduction meter: the lit image's size at (318, 52).
inline constexpr PixelRect kReductionMeterRect{318, 52, 486, 102};

// The knob strip: frames of kKnobFrameSize square, stacked top to bottom; frame
// k shows the knob turned k / (kKnobFrameCount - 1) of its travel.
inline constexpr int kKnobFrameSize = 70;
inline constexpr int kKnobFrameCount = 201;
// The knob's travel: from kKnobTravelDegrees / 2 left of straight up to as far
// right of it.
inline constexpr double kKnobTravelDegrees = 270.0;

// The button: the off state above, the on state below, each this high.
inline constexpr int kButtonStateHeight = 50;

// The meter spans 0 dB at its left edge to this at its right edge, in segments.
inline constexpr double kMeterFullScaleDb = 18.0;
inline constexpr int kMeterSegments = 14;

} // namespace resources
