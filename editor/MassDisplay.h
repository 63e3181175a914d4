#pragma once

#include "CornerBackdrop.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TorvanelAudioProcessor;

namespace editor_internal
{
/** The energy display: analyses the processor's input and output streams and draws the
    low-frequency energy the effect adds.

    The object holds about 350 KiB of fixed buffers, so it belongs on the heap. */
class MassDisplay final : public juce::Component
{
public:
    explicit MassDisplay (TorvanelAudioProcessor& processorToRead);
    ~MassDisplay() override;

    /** One timer tick: drains the analysis tap and analyses what came in. */
    void pullAndAnalyse();

    void paint (juce::Graphics& g) override;

    /** Makes the component opaque: paintParent then draws what lies behind its corners. */
    void setBackdrop (std::function<void (juce::Graphics&)> paintParent) { backdrop.set (std::move (paintParent)); }

    /** Height of a curve, as a fraction of the plot, for a band magnitude: 0 up to below 0.92. */
    float bandLevel (float magnitude) const;

    /** The band value at axis position t (0 = 20 Hz, 1 = 200 Hz). */
    float interpolateBands (const float* bands, float t) const;

    static constexpr int numBands = 64;
    static constexpr int imageWidth = 176;
    static constexpr int imageHeight = 72;

    // Read-only view of what paint draws, so the analysis can be inspected from outside.
    const float* getInputBands() const noexcept { return inputBands; }
    const float* getAddedBands() const noexcept { return addedBands; }
    float getNormLevel() const noexcept { return normLevel; }
    float getMassLevel() const noexcept { return massLevel; }
    const juce::Image& getInputImage() const noexcept { return inputImage; }
    const juce::Image& getAddedImage() const noexcept { return addedImage; }

private:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int maxPull = 4096;

    void analyseBoth();
    void analyseRing (const float* ring, float* bands);
    void renderInputImage (juce::Image& image, const float* bands, juce::Colour colour, float gain);
    void renderAddedImage();
    int getCadence() const;
    /** The overlay picture's opacity for the energy last analysed. */
    float getOverlayOpacity() const noexcept;

    /** A picture drawn once at the plot's device resolution and blitted on later paints. */
    struct PlotLayer
    {
        juce::Image image;
        juce::Rectangle<int> deviceArea;
        juce::Rectangle<int> content; // the part of image worth drawing
        juce::uint32 sourceVersion = 0;

        bool isFor (juce::Rectangle<int> area, juce::uint32 version) const noexcept
        {
            return image.isValid() && deviceArea == area && sourceVersion == version;
        }

        void draw (juce::Graphics& g, float scale) const;
    };

    struct PlotGeometry
    {
        juce::Rectangle<float> area, pictureArea;
    };

    void paintFrameAndGrid (juce::Graphics& g, const PlotGeometry& plot);
    bool composesPlot (const PlotGeometry& plot, float scale) const;
    void drawComposedPlot (juce::Graphics& g, const PlotGeometry& plot, float scale);
    void drawPlotPictures (juce::Graphics& g, const PlotGeometry& plot, float scale);
    void keepScaledOverlay (const juce::Image& overlay, const PlotGeometry& plot, float scale);
    void composePlot (bool withOverlay, juce::uint8 overlayOpacity, const PlotGeometry& plot, float scale);
    static PlotLayer makeLayer (juce::Rectangle<int> deviceArea, float scale, const std::function<void (juce::Graphics&)>& drawContent);

    TorvanelAudioProcessor& processorRef;
    juce::dsp::FFT fft { fftOrder };
    float inputRing[fftSize] {};
    float addedRing[fftSize] {};
    float window[fftSize] {};
    float fftBuffer[2 * fftSize] {};
    float pulledInput[maxPull] {};
    float pulledOutput[maxPull] {};
    float inputBands[numBands] {};
    float addedBands[numBands] {};
    juce::Image inputImage;
    juce::Image addedImage;
    int writeIndex = 0;
    int samplesSinceAnalysis = 0;
    float normLevel = 0.002f;
    float massLevel = 0.0f;

    // The frame and grid under the plot and the overlay picture at full opacity: rebuilt
    // when the plot's device area changes.
    PlotLayer plotBackground, scaledOverlay;
    // Background, overlay at its opacity and both glows in one: rebuilt when the plot's
    // device area changes or the glow images were rendered again.
    PlotLayer composedPlot;
    juce::uint32 glowVersion = 0;

    CornerBackdrop backdrop { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MassDisplay)
};
} // namespace editor_internal
