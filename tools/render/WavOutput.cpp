/*
 * Streams float audio into a WAV file whose header is written first, from a frame count given in
 * advance. Opening writes that header, each write converts a run of samples to interleaved
 * little-endian bytes, and finishing checks the frames received against the promise before
 * committing. Because the header is never revisited, the output needs no seeking, but the
 * announced count must be met exactly.
 */
#include "WavOutput.h"

namespace cvn::render
{
namespace
{
    // The array reference accepts only four-character literals; the fifth element is the
    // terminating null, which is not written.
    void put (juce::MemoryOutputStream& out, const char (&tag)[5]) { out.write (tag, 4); }

    template <typename Format>
    void convert (const juce::AudioBuffer<float>& audio, int n, void* destination)
    {
        using Data = juce::AudioData;
        Data::interleaveSamples (Data::NonInterleavedSource<Data::Float32, Data::NativeEndian> { audio.getArrayOfReadPointers(), audio.getNumChannels() },
                                 Data::InterleavedDest<Format, Data::LittleEndian> {
                                     static_cast<typename Data::InterleavedDest<Format, Data::LittleEndian>::DataType> (destination),
                                     audio.getNumChannels() },
                                 n);
    }
} // namespace

// Builds 44 bytes for plain RIFF, or 80 when the ds64 chunk is added.
juce::MemoryBlock wavHeader (int channels, double sampleRate, int bits, juce::int64 frames)
{
    const auto frameBytes = static_cast<juce::uint64> (channels * bits / 8);
    const auto dataBytes = frameBytes * static_cast<juce::uint64> (frames);
    // RIFF chunks are padded to an even length. The pad byte counts towards the RIFF size but not
    // towards the data chunk's own size.
    const auto pad = dataBytes & 1;
    constexpr juce::uint64 fmtChunk = 8 + 16, ds64Chunk = 8 + 28;
    // Everything after the first eight bytes: for 48000 stereo 24-bit frames, 4 + 24 + 8 + 288000
    // = 288036.
    const auto riffBytes = 4 + fmtChunk + 8 + dataBytes + pad;
    // The test includes the ds64 chunk, so the switch to RF64 comes 36 bytes before a plain RIFF
    // size would overflow 32 bits.
    const auto rf64 = riffBytes + ds64Chunk > 0xffffffffULL;

    juce::MemoryOutputStream out;
    if (rf64)
    {
        put (out, "RF64");
        // In RF64, -1 (all bits set) in a 32-bit size field tells readers to take the real size
        // from ds64; the data chunk below does the same.
        out.writeInt (-1);
        put (out, "WAVE");
        put (out, "ds64");
        out.writeInt (28);
        out.writeInt64 (static_cast<juce::int64> (riffBytes + ds64Chunk));
        out.writeInt64 (static_cast<juce::int64> (dataBytes));
        out.writeInt64 (frames);
        out.writeInt (0); // no table
    }
    else
    {
        put (out, "RIFF");
        out.writeInt (static_cast<int> (riffBytes));
        put (out, "WAVE");
    }
    put (out, "fmt ");
    out.writeInt (16);
    out.writeShort (bits == 32 ? 3 : 1); // IEEE float or PCM
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (sampleRate));
    out.writeInt (static_cast<int> (static_cast<double> (frameBytes) * sampleRate));
    out.writeShort (static_cast<short> (frameBytes));
    out.writeShort (static_cast<short> (bits));
    put (out, "data");
    out.writeInt (rf64 ? -1 : static_cast<int> (dataBytes));
    return out.getMemoryBlock();
}

std::unique_ptr<WavOutput> WavOutput::open (const juce::File& file, int channels, double sampleRate, int bits,
                                            juce::int64 frames, juce::String& error)
{
    auto out = OutputFile::open (file, error);
    if (out == nullptr)
        return nullptr;
    const auto header = wavHeader (channels, sampleRate, bits, frames);
    out->write (header.getData(), header.getSize());
    return std::unique_ptr<WavOutput> (new WavOutput (std::move (out), channels, bits, frames));
}

WavOutput::WavOutput (std::unique_ptr<OutputFile> file, int channelCount, int bitDepth, juce::int64 frames)
    : out (std::move (file)), channels (channelCount), bits (bitDepth), announced (frames)
{
}

bool WavOutput::write (const juce::AudioBuffer<float>& audio, int start, int n)
{
    jassert (audio.getNumChannels() == channels);
    // The conversion buffer is a member so its capacity is reused between calls; 512 stereo 24-bit
    // frames need 3072 bytes.
    bytes.resize (static_cast<size_t> (n * channels * bits / 8));
    // A view of the requested range without copying. AudioBuffer wants writable pointers, hence
    // the cast, but convert() only reads through them.
    const juce::AudioBuffer<float> part (const_cast<float* const*> (audio.getArrayOfReadPointers()), channels, start, n);
    using Data = juce::AudioData;
    if (bits == 16)
        convert<Data::Int16> (part, n, bytes.data());
    else if (bits == 24)
        convert<Data::Int24> (part, n, bytes.data());
    else
        convert<Data::Float32> (part, n, bytes.data());
    written += n;
    return out->write (bytes.data(), bytes.size());
}

bool WavOutput::finish (juce::String& error)
{
    // An earlier write failure is handed to commit() for reporting before the frame count is
    // looked at.
    if (out->failed())
        return out->commit (error);
    // The header already states the announced length, so a mismatch returns without committing.
    if (written != announced)
    {
        error = "cannot write " + out->file().getFullPathName() + ": " + juce::String (written) + " frames instead of "
              + juce::String (announced);
        return false;
    }
    // Writes the pad byte that wavHeader() counted: three mono 24-bit frames make 9 bytes, so one
    // more follows. It must come after the last sample and before the commit.
    if ((written * channels * bits / 8) % 2 != 0)
    {
        const char pad = 0;
        out->write (&pad, 1);
    }
    return out->commit (error);
}

} // namespace cvn::render
