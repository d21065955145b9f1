#include "EditorHarness.h"
#include "PrintedText.h"

#include "editor/Palette.h"

namespace cvn
{
namespace
{
    using test::EditorHarness;
    using test::TextRecorder;

    /** Everything the editor draws at full size, with the faceplate painted afresh rather than
        from its buffered image, so that its text reaches the recorder too. */
    std::vector<TextRecorder::Run> textRunsOf (CorvaneEditor& editor)
    {
        editor.backplate->setBufferedToImage (false);
        const juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        TextRecorder recorder (image);

        {
            juce::Graphics g (recorder);
            editor.paintEntireComponent (g, true);
        }

        editor.backplate->setBufferedToImage (true);
        return recorder.runs;
    }
} // namespace

TEST (Lettering, TheEmbeddedFaceIsLiberationSerifBold)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto face = serifTypeface();

    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Liberation Serif");
    EXPECT_EQ (face->getStyle(), "Bold");
    EXPECT_EQ (serifTypeface(), face) << "one face for the whole editor";

    for (const auto height : { 11.0f, 14.0f, 24.0f })
        EXPECT_EQ (serif (height, true).getTypefacePtr(), face) << height;
}

TEST (Lettering, EveryTextTheEditorDrawsIsSetInTheEmbeddedFace)
{
    EditorHarness h (1536);
    auto& editor = h.open();
    editor.stopTimer();

    // Captions, one readout showing its value, the master readout, the peak box and an open entry field.
    editor.readouts[3]->hot = true;
    editor.levelMeters->heldMax = -4.2f;
    auto& knob = h.control ("compressor.ratio");
    editor.beginTextEntry (knob, knob.getBounds());
    ASSERT_NE (editor.entry, nullptr);
    EXPECT_EQ (editor.entry->getFont().getTypefacePtr(), serifTypeface());

    const auto runs = textRunsOf (editor);
    ASSERT_GT (runs.size(), 100u);

    for (const auto& run : runs)
        EXPECT_EQ (run.font.getTypefacePtr(), serifTypeface())
            << test::textOf (run.font, run.glyphs) << " at " << run.bounds.toString() << " in " << run.font.getTypefaceName();

    editor.endTextEntry (false);
}

} // namespace cvn
