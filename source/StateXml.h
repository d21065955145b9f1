#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace cvn
{

/** Limits on a stored state's text: far above any state this plug-in writes, far below what
    would take noticeable time or stack to read. */
inline constexpr std::size_t kMaxStateTextBytes = 1 << 20;
inline constexpr int kMaxStateDepth = 8;

/** Whether `text` is well-formed UTF-8 XML of the state's shape: one root element named
    `rootName` (any letter case) holding elements with ASCII names and attributes, at most
    kMaxStateDepth deep, with no text other than white space between them and no comments,
    processing instructions, CDATA or document type. */
bool hasStateShape (const char* text, std::size_t length, const char* rootName);

/** The XML of a block written by AudioProcessor::copyXmlToBinary, or nothing when the block is
    not one or its text fails hasStateShape. The text is screened before the framework's own
    XML reader sees it: that reader hangs, overflows its stack or reads past the end on some
    malformed input. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, std::size_t sizeInBytes, const char* rootName);

} // namespace cvn
