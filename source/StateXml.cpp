/*
 * Decides whether a block from the host is a stored state and, if so, parses it. readStateXml()
 * checks the binary header and finds where the text ends, then hasStateShape() runs that text
 * through Expat. The Screen callbacks build nothing; they track depth and record a refusal. Only
 * text that passes reaches the framework's XML parser.
 */
#include "StateXml.h"

#include <expat.h>

#include <cstdint>
#include <cstring>

namespace cvn
{
namespace
{
    // "VC2!", the tag AudioProcessor::copyXmlToBinary puts in front of the text.
    constexpr std::uint32_t kXmlMagic = 0x21324356;

    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isAsciiDigit (char c) { return c >= '0' && c <= '9'; }

    /** An XML name in plain ASCII: the framework's reader and Expat agree on where it ends. */
    bool isAsciiName (const XML_Char* name)
    {
        // Digits, dots and hyphens may follow but not lead: "a.1" passes, "1a" fails. An empty
        // name fails here as well.
        if (! isAsciiLetter (*name) && *name != '_' && *name != ':')
            return false;

        for (++name; *name != 0; ++name)
            if (! isAsciiLetter (*name) && ! isAsciiDigit (*name) && std::strchr ("_:.-", *name) == nullptr)
                return false;

        return true;
    }

    bool equalsIgnoringAsciiCase (const char* a, const char* b)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };

        for (; *a != 0 && *b != 0; ++a, ++b)
            if (lower (*a) != lower (*b))
                return false;

        // The loop stops at the end of the shorter string, so both must end together: "ab" against
        // "abc" compares the terminator with 'c' and fails.
        return *a == *b;
    }

    // State of one parse, handed to the callbacks as Expat's user data, so it must outlive the
    // XML_Parse call.
    struct Screen
    {
        XML_Parser parser;
        const char* rootName;
        int depth = 0;
        bool refused = false;

        // XML_FALSE makes the stop final. Expat may still deliver a callback after it, so the flag
        // is only ever set, never cleared.
        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        static Screen& of (void* userData) { return *static_cast<Screen*> (userData); }

        // Depth is raised before the test, so the root is 1 and an element exactly at
        // kMaxStateDepth still passes. Only the root's name is compared with the expected one.
        static void onStart (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& s = of (userData);

            if (++s.depth > kMaxStateDepth || ! isAsciiName (name)
                || (s.depth == 1 && ! equalsIgnoringAsciiCase (name, s.rootName)))
                return s.refuse();

            // Names and values alternate; Expat has already refused repeated attribute names.
            for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
                if (! isAsciiName (*attribute))
                    return s.refuse();
        }

        static void onEnd (void* userData, const XML_Char*) { --of (userData).depth; }

        // Expat may split text into pieces and does not terminate them, hence the length. Only
        // whitespace between elements passes; attribute values do not come through here.
        static void onText (void* userData, const XML_Char* text, int length)
        {
            for (int i = 0; i < length; ++i)
                if (std::strchr (" \t\r\n", text[i]) == nullptr)
                    return of (userData).refuse();
        }

        // A leading XML declaration is not reported as a processing instruction, so it does not
        // trigger this refusal.
        static void onInstruction (void* userData, const XML_Char*, const XML_Char*) { of (userData).refuse(); }
        static void onComment (void* userData, const XML_Char*) { of (userData).refuse(); }
        static void onCdata (void* userData) { of (userData).refuse(); }

        // Fires as the doctype opens, before its internal subset is read, so no entity declared
        // there comes into use.
        static void onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            of (userData).refuse();
        }
    };

    // Built byte by byte, so the result does not depend on the machine's byte order or on
    // alignment: 56 43 32 21 gives 0x21324356. Widening first keeps the top byte's shift out of
    // signed overflow.
    std::uint32_t littleEndianWord (const unsigned char* bytes)
    {
        return static_cast<std::uint32_t> (bytes[0]) | static_cast<std::uint32_t> (bytes[1]) << 8
             | static_cast<std::uint32_t> (bytes[2]) << 16 | static_cast<std::uint32_t> (bytes[3]) << 24;
    }
} // namespace

bool hasStateShape (const char* text, std::size_t length, const char* rootName)
{
    if (length == 0 || length > kMaxStateTextBytes)
        return false;

    // The encoding is fixed: a declaration naming another one must not change what the bytes mean.
    const auto parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
        return false;

    Screen screen { parser, rootName };
    XML_SetUserData (parser, &screen);
    XML_SetElementHandler (parser, Screen::onStart, Screen::onEnd);
    XML_SetCharacterDataHandler (parser, Screen::onText);
    XML_SetProcessingInstructionHandler (parser, Screen::onInstruction);
    XML_SetCommentHandler (parser, Screen::onComment);
    XML_SetStartCdataSectionHandler (parser, Screen::onCdata);
    XML_SetStartDoctypeDeclHandler (parser, Screen::onDoctype);

    // The whole text is one final chunk, so an element left open is an error here instead of a
    // wait for more input.
    const auto status = XML_Parse (parser, text, static_cast<int> (length), XML_TRUE);
    XML_ParserFree (parser);
    return status == XML_STATUS_OK && ! screen.refused;
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, std::size_t sizeInBytes, const char* rootName)
{
    constexpr std::size_t kHeaderBytes = 8;
    const auto* bytes = static_cast<const unsigned char*> (data);

    // The order matters: the size is known to exceed eight before the tag is read. A block of
    // exactly eight bytes has a header but no text.
    if (data == nullptr || sizeInBytes <= kHeaderBytes || littleEndianWord (bytes) != kXmlMagic)
        return {};

    // The framework reads a signed length and takes no more text than the block holds.
    const auto storedLength = littleEndianWord (bytes + 4);
    if (storedLength == 0 || storedLength > 0x7fffffffu)
        return {};

    const auto* text = reinterpret_cast<const char*> (bytes + kHeaderBytes);
    // The smaller of the two lengths wins. For a 108-byte block, a stored length of 500 gives 100
    // and one of 40 gives 40.
    auto length = std::min (sizeInBytes - kHeaderBytes, static_cast<std::size_t> (storedLength));

    // The text ends at the first zero byte, as it does for the framework's reader.
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, length)))
        length = static_cast<std::size_t> (end - text);

    // Text that starts with a zero byte has length 0 by now and is refused here.
    if (! hasStateShape (text, length, rootName))
        return {};

    // The cast cannot overflow, because length never exceeds the stored length checked above. A
    // failed parse yields null, the same answer as a refusal.
    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));
}

} // namespace cvn
