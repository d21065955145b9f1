/*
 * Sends processor states through save and restore and checks both what must come back and what
 * must be refused. Hand-written XML goes through document() and wrap() into the binary block a
 * host would return, restore() passes it to setStateInformation, and the outcome is read from the
 * raw parameter values and from the next save. The accepting tests first move a parameter, so that
 * a value left in place shows a refusal. The refusing tests compare values and saved bytes from
 * before and after. A second processor, built inside a test, stands for another instance loading
 * the same project.
 */
#include "PluginProcessor.h"
#include "StateXml.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace cvn
{
namespace
{
    // The word a saved block begins with. It is written low byte first, so the block starts with
    // the bytes 56 43 32 21; the fresh-state test holds real saves to the same value.
    constexpr juce::uint32 kMagic = 0x21324356;

    /** Wraps any text the way hosts hand states back: magic, length, the text and a zero byte. */
    juce::MemoryBlock wrap (const juce::String& text, juce::uint32 magic = kMagic)
    {
        // The block must outlive the stream, which writes straight into it and owns no copy.
        juce::MemoryBlock block;
        // The false makes the stream start at the beginning of the block and not append to its
        // contents.
        juce::MemoryOutputStream out (block, false);
        // The length field counts UTF-8 bytes, not characters, so the text is converted before it
        // is measured.
        const auto utf8 = text.toStdString();
        out.writeInt (static_cast<int> (magic));
        // The length leaves out both the eight header bytes and the closing zero: a text of 10
        // bytes gives the length 10 and a block of 19 bytes.
        out.writeInt (static_cast<int> (utf8.size()));
        out.write (utf8.data(), utf8.size());
        out.writeByte (0);
        // The stream grows the block in larger steps than it writes. Flushing trims it to the
        // bytes written, which has to happen before the block is returned, because the stream's
        // destructor runs too late for that.
        out.flush();
        return block;
    }

    // Builds a whole state document by joining text. Nothing is escaped, so a test can put
    // malformed or foreign markup in as children. The attributes follow the root name directly and
    // therefore have to begin with a space.
    juce::String document (const juce::String& children, const juce::String& root = "CorvaneZorav",
                           const juce::String& rootAttributes = " stateVersion=\"1\"")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + rootAttributes + ">" + children + "</" + root + ">";
    }

    // One parameter element in the form the processor saves. The value goes in as text, so that
    // "1,5" or an empty string can be tried as easily as a number.
    juce::String param (const juce::String& id, const juce::String& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // Reads a block with the framework's own reader, independently of the processor's checks. The
    // result is null when the block can't be read, so callers assert on it before they use it.
    std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }
} // namespace

// Shared helpers around one processor. The test framework builds a new fixture for each test, so
// values and carried children from one test can't reach the next.
class StateTest : public ::testing::Test
{
protected:
    // Declared before the processor so that it is constructed first and destroyed last: the
    // processor needs the framework running for its whole life.
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor processor;

    // Reads the current value in the parameter's own units, such as dB or ms, not as a position
    // from 0 to 1. The id has to name an existing parameter, since the pointer is used unchecked.
    float value (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Takes a value in the parameter's own units and sets it as a host does, by position. The
    // value held afterwards is what the position maps back to, so tests that need exact equality
    // read it back.
    void set (CorvaneProcessor& p, const char* id, float v)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }

    void set (const char* id, float v) { set (processor, id, v); }

    // Returns the complete binary block, header included, so that two saves can be compared byte
    // for byte.
    juce::MemoryBlock save (CorvaneProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock save() { return save (processor); }

    // Hands the bytes over exactly as they are. A refusal gives no return value, so callers have
    // to look at the values to learn whether the state was taken.
    void restore (CorvaneProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    void restore (const juce::MemoryBlock& block) { restore (processor, block); }

    // Moves every parameter away from its default, so that a refused state is visibly refused.
    void moveEveryParameter() { moveEveryParameter (processor, 0.8f, 0.1f); }

    /** Every parameter to `fromLow` where its default is in the lower half, else to `fromHigh`. */
    static void moveEveryParameter (CorvaneProcessor& p, float fromLow, float fromHigh)
    {
        // Both numbers are positions from 0 to 1. With 0.8 and 0.1, a default at 0.25 moves to 0.8
        // and a default at 0.5 moves to 0.1, so no parameter is left on its default.
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? fromLow : fromHigh);
    }

    // Values in the order of kParameterIds, so the same index names the same parameter in both.
    // Comparing two such arrays is an exact float comparison without tolerance.
    std::array<float, kNumParameters> allValues()
    {
        std::array<float, kNumParameters> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = value (kParameterIds[i]);
        return values;
    }

    using LabelledBlock = std::pair<const char*, juce::MemoryBlock>;

    /** Restores each block in turn: none may change a value, nor what the next save gives. */
    template <size_t N>
    void expectEachChangesNothing (const LabelledBlock (&cases)[N])
    {
        // Two snapshots are needed: the values show a parameter that moved, while the saved block
        // also shows a foreign child or root attribute that slipped in from a refused state.
        const auto before = allValues();
        const auto savedBefore = save();

        // Nothing is reset between cases, because each one must leave things as they were. If one
        // case does change something, the cases after it fail too, so the first label reported is
        // the one to look at.
        for (const auto& [label, block] : cases)
        {
            restore (block);
            EXPECT_EQ (allValues(), before) << label;
            EXPECT_EQ (save(), savedBefore) << label;
        }
    }
};

// Pins the saved format itself: header, closing zero, root name, version, and one child per
// parameter in layout order. Projects already saved depend on this shape.
TEST_F (StateTest, AFreshStateCarriesTheVersionAndEveryParameterInLayoutOrder)
{
    // Taken before the save, so the comparison below also notices a save that alters a value.
    const auto before = allValues();
    const auto block = save();

    juce::uint32 header[2] {};
    // Guards the header copy and the read of the last byte: anything under nine bytes can't hold
    // two words and the closing zero.
    ASSERT_GE (block.getSize(), sizeof (header) + 1);
    std::memcpy (header, block.getData(), sizeof (header));
    EXPECT_EQ (header[0], kMagic);
    // Nine bytes are not text: four of magic, four of length and the zero at the end.
    EXPECT_EQ (header[1], block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto xml = unwrap (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CorvaneZorav");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    ASSERT_EQ (xml->getNumChildElements(), kNumParameters);

    for (size_t i = 0; i < kParameterIds.size(); ++i)
    {
        const auto* child = xml->getChildElement (static_cast<int> (i));
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), kParameterIds[i]);
        // A missing value attribute reads as NaN, which equals nothing, so it fails here and can't
        // pass as 0. The text is read as a double and narrowed, and must then give exactly the
        // float the parameter held.
        EXPECT_EQ (static_cast<float> (child->getDoubleAttribute ("value", std::nan (""))), before[i]) << kParameterIds[i];
    }

    // Restoring a processor's own save must be a change of nothing.
    restore (block);
    EXPECT_EQ (allValues(), before);
}

TEST_F (StateTest, EveryValueTravelsToAnotherInstance)
{
    // Puts each parameter off its default, so the new instance below can't match by simply staying
    // as it was built.
    moveEveryParameter();
    // Values such as 0.37 and -7.3 have no exact float form, so they would show digits lost in the
    // saved text.
    set ("gate.attack", 0.37f);
    set ("master.level", -7.3f);
    // Read back after setting, because the comparison needs what the parameters hold, not the
    // numbers asked for.
    const auto moved = allValues();

    CorvaneProcessor other;
    restore (other, save());

    // Restoring maps each value to a position and back, which gives every value a host can set
    // back bit for bit.
    for (size_t i = 0; i < kParameterIds.size(); ++i)
        EXPECT_EQ (other.apvts.getRawParameterValue (kParameterIds[i])->load(), moved[i]) << kParameterIds[i];
}

TEST_F (StateTest, AStateThatFailsAnyCheckChangesNothing)
{
    // Away from the defaults, a refusal that wrongly resets the parameters also shows up as a
    // change.
    moveEveryParameter();
    const auto saved = save();

    // A valid change listed before the bad child and one after it: neither may land.
    const auto around = [] (const juce::String& bad)
    {
        // The good values on both sides catch a restore that applies children one by one and stops
        // at the bad one: -12 would already have landed by then.
        return wrap (document (param ("gate.threshold", "-12") + bad + param ("master.level", "-6")));
    };
    // Places the text on a real parameter. The same text on an unknown id is allowed, as the test
    // of unknown children shows with "1,5".
    const auto valueText = [&] (const juce::String& text) { return around (param ("compressor.ratio", text)); };

    // Cut after eight bytes, the block keeps a valid magic and length but has no text behind them.
    auto shortBlock = saved;
    shortBlock.setSize (8);
    // Bytes 4 to 7 are the length word. Zeroing them leaves the text in place, so the header alone
    // has to cause the refusal.
    auto zeroLength = saved;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    // The number limits are those of single precision. 1e39 lies above the largest float, about
    // 3.4e38. 1e-50 is a valid double but becomes 0 as a float, and 1e-400 is already 0 as a
    // double. A nonzero number must not turn into 0 unnoticed, yet 1e-40, still a float, is
    // accepted in a later test. An attribute whose name starts with base64: is the framework's
    // form for binary data, which is no number even when its bytes spell "5".
    const LabelledBlock cases[] = {
        { "comma", valueText ("1,5") },
        { "two points", valueText ("1.2.3") },
        { "empty", valueText ("") },
        { "space", valueText ("5 ") },
        { "leading space", valueText (" 5") },
        { "inf", valueText ("inf") },
        { "nan", valueText ("nan") },
        { "hexadecimal", valueText ("0x5") },
        { "sign only", valueText ("-") },
        { "exponent without digits", valueText ("5e") },
        { "beyond single precision", valueText ("1e39") },
        { "beyond single precision, negative", valueText ("-1e39") },
        { "underflows to zero", valueText ("1e-50") },
        { "underflows to zero on reading", valueText ("1e-400") },
        { "binary value", around ("<PARAM id=\"compressor.ratio\" base64:value=\"" + juce::MemoryBlock ("5", 1).toBase64Encoding() + "\"/>") },
        { "bad value on a child of another name", around ("<OTHER id=\"compressor.ratio\" value=\"x\"/>") },
        { "a parameter named again by a child of another name", around (param ("compressor.ratio", "4") + "<OTHER id=\"compressor.ratio\" value=\"2\"/>") },
        { "other root", wrap (document (param ("gate.threshold", "-12"), "CorvaneRezav")) },
        { "another lower-case root", wrap (document (param ("gate.threshold", "-12"), "corvaneworks")) },
        { "short block", shortBlock },
        { "wrong magic", wrap (document (param ("gate.threshold", "-12")), kMagic + 1) },
        { "zero length", zeroLength },
        { "not XML", wrap ("gate.threshold = -12") },
        { "empty block", juce::MemoryBlock() },
    };
    expectEachChangesNothing (cases);
}

// Blocks that hang, crash or read past the end in the framework's XML reader, and other
// documents that are not of the state's own shape.
TEST_F (StateTest, HostileDocumentsAreRefusedBeforeTheyAreParsed)
{
    moveEveryParameter();

    // Wraps depth elements inside the root, which is itself a level: nested (kMaxStateDepth)
    // therefore reaches one level beyond the limit.
    const auto nested = [] (int depth)
    {
        juce::String open, close;
        for (int i = 0; i < depth; ++i)
        {
            open << "<a>";
            close << "</a>";
        }
        return document (param ("gate.threshold", "-12") + open + close);
    };

    // Raw bytes, so that malformed UTF-8 reaches the block as it is.
    const auto bytes = [] (const char* text, size_t length)
    {
        // Unlike wrap(), this writes no closing zero, so the text ends exactly where the block
        // ends and a reader that relies on a terminator would run past it.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (kMagic));
        out.writeInt (static_cast<int> (length));
        out.write (text, length);
        out.flush();
        return block;
    };
    // The bytes ff and fe occur nowhere in valid UTF-8.
    const char badLead[] = "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\" note=\"\xff\xfe\"/></CorvaneZorav>";
    // The bytes e2 82 open a three-byte sequence, and the block ends where the third byte would
    // be.
    const char cutSequence[] = "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\" note=\"\xe2\x82";
    // The bytes c0 af spell a slash in two bytes where UTF-8 allows only the single byte 2f.
    const char overlong[] = "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\" note=\"\xc0\xaf\"/></CorvaneZorav>";
    // The bytes c3 a9 are valid UTF-8 for an accented e, so here it is the element name that is
    // refused, not the encoding.
    const char accented[] = "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\"/><N\xc3\xa9/></CorvaneZorav>";
    // The bytes ed a0 80 would decode to U+D800, a surrogate half, which UTF-8 doesn't permit.
    const char surrogate[] = "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\" note=\"\xed\xa0\x80\"/></CorvaneZorav>";

    // White space between elements is accepted elsewhere, so only the size speaks against this
    // document: 1 048 576 spaces plus the elements around them.
    const auto oversized = document (param ("gate.threshold", "-12") + juce::String::repeatedString (" ", 1 << 20));
    // Each entity repeats the one before ten times: a is 10 letters, b is 100 and c is 1000. That
    // is little text, so the refusal has to come from the declarations and not from a size limit.
    const auto laughs = juce::String ("<?xml version=\"1.0\"?><!DOCTYPE CorvaneZorav [<!ENTITY a \"aaaaaaaaaa\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                      "<CorvaneZorav><PARAM id=\"gate.threshold\" value=\"-12\" note=\"&c;\"/></CorvaneZorav>");

    // The backslash in the question marks keeps older language modes from reading them, together
    // with the bracket after them, as a trigraph for a closing brace. Byte arrays are passed with
    // sizeof minus one, since the literal's own zero is not part of the text.
    const LabelledBlock cases[] = {
        { "17-byte block that never finishes parsing", bytes ("<v><?\?>0", 8) },
        { "the same inside the state's root", wrap ("<CorvaneZorav><?\?>0") },
        { "100 000 nested elements", wrap (nested (100000)) },
        { "nesting one level too deep", wrap (nested (kMaxStateDepth)) },
        { "character reference cut short", wrap ("<a>&#x") },
        { "character reference cut short in the root", wrap ("<CorvaneZorav>&#x") },
        { "invalid UTF-8 lead bytes", bytes (badLead, sizeof (badLead) - 1) },
        { "UTF-8 sequence cut short by the end", bytes (cutSequence, sizeof (cutSequence) - 1) },
        { "overlong UTF-8", bytes (overlong, sizeof (overlong) - 1) },
        { "UTF-8 surrogate", bytes (surrogate, sizeof (surrogate) - 1) },
        { "over the size limit", wrap (oversized) },
        { "entity expansion", wrap (laughs) },
        { "duplicated attribute", wrap (document ("<PARAM id=\"gate.range\" value=\"5\" value=\"abc\"/>")) },
        { "duplicated id attribute", wrap (document ("<PARAM id=\"gate.range\" id=\"colour.future\" value=\"abc\"/>")) },
        { "two children for one parameter", wrap (document (param ("gate.range", "5") + param ("gate.range", "6"))) },
        { "text in the root", wrap (document (param ("gate.threshold", "-12") + "12")) },
        { "comment", wrap (document (param ("gate.threshold", "-12") + "<!-- x -->")) },
        { "processing instruction", wrap (document (param ("gate.threshold", "-12") + "<?x y?>")) },
        { "CDATA", wrap (document (param ("gate.threshold", "-12") + "<![CDATA[x]]>")) },
        { "second root", wrap (document (param ("gate.threshold", "-12")) + "<CorvaneZorav/>") },
        { "unclosed root", wrap ("<CorvaneZorav>" + param ("gate.threshold", "-12")) },
        { "non-ASCII element name", bytes (accented, sizeof (accented) - 1) },
        { "undefined entity", wrap (document ("<PARAM id=\"gate.threshold\" value=\"-12&foo;\"/>")) },
        { "NUL character reference", wrap (document ("<PARAM id=\"gate.threshold\" value=\"-12\" note=\"&#0;\"/>")) },
    };
    expectEachChangesNothing (cases);
}

// One restore must never make the project unloadable: whatever a state brings along, the next
// save is accepted again and gives every value back.
TEST_F (StateTest, EveryAcceptedStateSavesAStateThatIsAcceptedAgain)
{
    // With one element fewer than the limit, the innermost one sits exactly at kMaxStateDepth once
    // the root is counted. This is the accepted neighbour of the depth refused above.
    juce::String deep;
    for (int i = 0; i < kMaxStateDepth - 1; ++i)
        deep << "<a>";
    for (int i = 0; i < kMaxStateDepth - 1; ++i)
        deep << "</a>";

    // Each document is unusual but accepted, and gives gate.range a value far from 54, which the
    // check in the loop depends on. A new case has to do the same.
    const std::pair<const char*, juce::String> cases[] = {
        { "plain", document (param ("gate.range", "5")) },
        { "lower-case root", document (param ("gate.range", "5"), "corvanezorav") },
        { "carried children and attributes", document (param ("gate.range", "5") + "<PARAM id=\"colour.future\" value=\"1,5\" extra=\"&lt;&amp;&quot;&#x41;\"/><NOTE text=\"kept\"/>",
                                                       "CorvaneZorav", " stateVersion=\"7\" editorWidth=\"abc\"") },
        { "carried nesting at the depth limit", document (param ("gate.range", "5") + deep) },
        { "binary attribute on a carried child", document (param ("gate.range", "5") + "<NOTE base64:blob=\"" + juce::MemoryBlock ("xyz", 3).toBase64Encoding() + "\"/>") },
        { "carried child of another name with a parameter's id", document (param ("gate.range", "5") + "<OTHER id=\"gate.attack\" value=\"1e-30\"/>") },
        { "tiny values", document (param ("gate.range", "1e-30") + param ("compressor.makeup", "1e-40") + param ("harmonics.mix", "6e-35")) },
        { "value below the range", document (param ("gate.range", "5") + param ("gate.threshold", "-1e38")) },
        { "child without a value", document (param ("gate.range", "5") + "<PARAM id=\"master.level\"/>") },
        { "white space between elements", "<?xml version=\"1.0\"?>\n<CorvaneZorav>\n  " + param ("gate.range", "5") + "\n</CorvaneZorav>\n" },
    };

    for (const auto& [label, text] : cases)
    {
        // Position 0.9 of gate.range is 54, so finding 54 after the restore means the state was
        // refused.
        processor.apvts.getParameter ("gate.range")->setValueNotifyingHost (0.9f);
        restore (wrap (text));
        ASSERT_NE (value ("gate.range"), 54.0f) << label << ": the state was refused";
        // The reference is what the parameters made of the document, for example a threshold of
        // -1e38 clamped into its range, and not the numbers in the text.
        const auto restored = allValues();
        const auto next = save();

        CorvaneProcessor other;
        // Moved off the defaults, the second instance can match only if the saved state really
        // sets its values.
        moveEveryParameter (other, 0.7f, 0.2f);
        restore (other, next);

        for (size_t i = 0; i < kParameterIds.size(); ++i)
            EXPECT_EQ (other.apvts.getRawParameterValue (kParameterIds[i])->load(), restored[i]) << label << ", " << kParameterIds[i];
        // Saving, restoring and saving again must settle at once: a second save with different
        // bytes would mean that carried content changes on its way through.
        EXPECT_EQ (save (other), next) << label;
    }
}

// The framework adopts a child naming a parameter whatever its element name. Its value text must
// be saved as the parameter holds it, also when the restore found the parameter there already.
TEST_F (StateTest, AChildOfAnotherNameSavesTheValueItsParameterHolds)
{
    // The value held before the restore is part of the case, because a restore that finds its
    // parameter already in place can take another path than one that moves it.
    struct Case
    {
        const char* id;
        float before;
        const char* child;
    };
    // The text 0.5 is neither of the two values bypass can hold. It is tried from on and from off,
    // so in one of the two runs the parameter already stands where the text leads.
    const Case cases[] = {
        { "bypass", 1.0f, "<PARA id=\"bypass\" value=\"0.5\"/>" },
        { "bypass", 0.0f, "<PARA id=\"bypass\" value=\"0.5\"/>" },
        { "bypass", 1.0f, "<PARAMS id=\"bypass\" value=\"5\"/>" },
        { "master.level", 0.0f, "<OTHER id=\"master.level\" value=\"1e-30\"/>" },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.before);
        restore (wrap (document (param ("gate.range", "5") + c.child)));
        ASSERT_EQ (value ("gate.range"), 5.0f) << c.child << ": the state was refused";
        const auto next = save();

        CorvaneProcessor other;
        moveEveryParameter (other, 0.7f, 0.2f);
        restore (other, next);
        // Compared with the first instance and not with a literal: what matters is that the saved
        // text leads to the value the parameter held.
        EXPECT_EQ (other.apvts.getRawParameterValue (c.id)->load(), value (c.id)) << c.child << ", from " << c.before;
        EXPECT_EQ (save (other), next) << c.child << ", from " << c.before;
    }
}

TEST_F (StateTest, WellFormedValueTextsAreAccepted)
{
    // The expected number is what the text means to the parameter, before the mapping to a
    // position and back that the check applies to it.
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // 1e-40 is below the normal float range but still not 0, so it has to be accepted. The result
    // for "-0" is compared as a float, where -0 and 0 are equal.
    const Case cases[] = {
        { "compressor.knee", ".5", 0.5f },
        { "compressor.knee", "5.", 5.0f },
        { "compressor.knee", "+5", 5.0f },
        { "gate.release", "1e3", 1000.0f },
        { "gate.release", "1.5E+3", 1500.0f },
        { "compressor.makeup", "1e-40", 1e-40f },
        { "compressor.makeup", "-0", 0.0f },
        { "gate.threshold", "100", 0.0f },   // clamped into the range
        { "gate.threshold", "-1e38", -60.0f },
    };

    for (const auto& c : cases)
    {
        // Starting from 30, a reading of 12 proves that the whole document was accepted, whatever
        // became of the other parameter.
        set ("gate.range", 30.0f);
        // The middle position is neither end of the range, so the clamped cases have to move
        // gate.threshold to 0 or to -60 to pass.
        processor.apvts.getParameter (c.id)->setValueNotifyingHost (0.5f);
        restore (wrap (document (param ("gate.range", "12") + param (c.id, c.text))));
        EXPECT_EQ (value ("gate.range"), 12.0f) << c.text << ": the state was refused";

        // What the parameter makes of the number: clamped and mapped to its position and back.
        const auto* parameter = processor.apvts.getParameter (c.id);
        EXPECT_EQ (value (c.id), parameter->convertFrom0to1 (parameter->convertTo0to1 (c.expected))) << c.text;
    }
}

TEST_F (StateTest, TheRootNameIsMatchedWithoutRegardToLetterCase)
{
    restore (wrap (document (param ("gate.threshold", "-12"), "corvanezorav")));
    EXPECT_EQ (value ("gate.threshold"), -12.0f);

    const auto xml = unwrap (save());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CorvaneZorav") << "the next save writes the usual root name";
}

TEST_F (StateTest, UnknownChildrenAndRootAttributesAreWrittenAgain)
{
    // "1,5" would have the state refused on a known parameter. No parameter is called
    // colour.future, so the text is carried along unread.
    const auto future = juce::String ("<PARAM id=\"colour.future\" value=\"1,5\" extra=\"x\"/>");
    const auto note = juce::String ("<NOTE text=\"kept\"/>");
    restore (wrap (document (param ("gate.threshold", "-12") + future + note, "CorvaneZorav",
                             " stateVersion=\"7\" editorWidth=\"1152\" colourScheme=\"night\"")));
    EXPECT_EQ (value ("gate.threshold"), -12.0f) << "other parameters are restored";

    const auto xml = unwrap (save());
    ASSERT_NE (xml, nullptr);
    // The version is not carried like the other root attributes: a state that arrived with 7 is
    // saved with 1 again.
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("editorWidth"), "1152");
    EXPECT_EQ (xml->getStringAttribute ("colourScheme"), "night");

    const auto* kept = xml->getChildByAttribute ("id", "colour.future");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("value"), "1,5");
    EXPECT_EQ (kept->getStringAttribute ("extra"), "x");
    ASSERT_NE (xml->getChildByName ("NOTE"), nullptr);
    EXPECT_EQ (xml->getChildByName ("NOTE")->getStringAttribute ("text"), "kept");
}

TEST_F (StateTest, AMissingParameterKeepsItsValueThroughTheNextSave)
{
    set ("master.level", -6.0f);
    save(); // a host's earlier save, after which the framework has nothing left to flush

    restore (wrap (document (param ("gate.threshold", "-12"))));
    EXPECT_EQ (value ("gate.threshold"), -12.0f);
    EXPECT_EQ (value ("master.level"), -6.0f);

    // This instance starts at the default of 0 dB, so -6 can only come from the save, which must
    // therefore list the parameter the restored document left out.
    CorvaneProcessor other;
    restore (other, save());
    EXPECT_EQ (other.apvts.getRawParameterValue ("master.level")->load(), -6.0f);
    EXPECT_EQ (other.apvts.getRawParameterValue ("gate.threshold")->load(), -12.0f);
}

TEST_F (StateTest, AChildWithoutValueResetsItsParameterToTheDefault)
{
    // The second start value, 0, is already the default, so the reset then moves nothing and the
    // saved child must still get its value.
    for (const auto before : { -6.0f, 0.0f })
    {
        set ("master.level", before);
        // The step from 20 to 10 shows that the state was accepted, which the level alone can't
        // show when it starts at 0.
        set ("gate.range", 20.0f);
        save();
        restore (wrap (document ("<PARAM id=\"master.level\"/>" + param ("gate.range", "10"))));
        EXPECT_EQ (value ("gate.range"), 10.0f) << before;
        EXPECT_EQ (value ("master.level"), 0.0f) << before;

        const auto saved = save();
        const auto xml = unwrap (saved);
        ASSERT_NE (xml, nullptr);
        // Looks at each child, the one that arrived without a value included: left bare, it would
        // leave the level to the default of whoever loads it.
        for (const auto* child : xml->getChildIterator())
            EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id") << ", from " << before;

        CorvaneProcessor other;
        // Starting from -20, the second instance reaches 0 only if the saved state takes it there.
        set (other, "master.level", -20.0f);
        restore (other, saved);
        EXPECT_EQ (other.apvts.getRawParameterValue ("master.level")->load(), 0.0f) << before;
    }
}

} // namespace cvn
