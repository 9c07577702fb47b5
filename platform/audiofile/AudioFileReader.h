#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

// One audio file opened for reading, through libsndfile: every format it reads (WAV with
// WAVE_FORMAT_EXTENSIBLE, 8/16/24/32-bit integer and 32/64-bit float samples, RF64, W64, AIFF,
// FLAC, Ogg Vorbis, Opus, MP3, ...). The file is streamed: Read pulls the next frames from disk,
// nothing is loaded whole.
//
// Open refuses, before libsndfile sees the file, a path that is a folder, a FIFO, a device or a
// socket (without waiting on a FIFO's writer), an empty file and a file that cannot be read; after
// libsndfile has read the header, a file with 0 channels, more than kMaxChannels channels, or a
// rate outside kMinRate..kMaxRate. Every refusal, and every failed read or seek, leaves its reason
// in Error(): the file's path and the reason in plain words, with libsndfile's own where it gave
// one.
//
// Samples are float, interleaved frame by frame (channel 0 of frame 0, channel 1 of frame 0, ...).
// Integer samples are scaled to -1.0..1.0 (16-bit k reads as k / 32768); float samples come as they
// are stored, so a float file may hold values beyond full scale.
//
// Frames() is what the header says, or kUnknownFrames where it says nothing (a FLAC recording that
// was never finished, an Ogg file cut short): the reads then find the end. A file shorter than its
// header claims reads what is there and then ends (Read returns 0) without an error, and
// EndedEarly() says so; a decoder that loses its way exactly where the file's bytes end (a FLAC
// frame cut in half) counts as such an end. A file of unknown length from which not one frame can
// be read is refused.
//
// Threads: one thread at a time. The reader owns its libsndfile handle; moving hands it over.
// libsndfile keeps the reason of a failed open in one global of its own: readers opening files on
// two threads at the same moment may swap the libsndfile words of their refusals.
class AudioFileReader {
public:
    static constexpr int kMinRate = 1;      // Hz
    static constexpr int kMaxRate = 768000; // Hz
    // Far more than any recording device gives; a header claiming more is damaged. The capture
    // takes at most 8: the caller picks which of the file's channels it passes on.
    static constexpr int kMaxChannels = 64;
    // Frames() of a file whose header does not give its length.
    static constexpr int64_t kUnknownFrames = -1;

    AudioFileReader() = default;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;
    AudioFileReader(AudioFileReader&& other) noexcept;
    AudioFileReader& operator=(AudioFileReader&& other) noexcept;
    ~AudioFileReader();

    // Opens path (closing any file open before) at frame 0. False, with Error() set, if the file
    // is refused; the reader is then closed.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return _pFile != nullptr; }

    // The open file's facts; 0 and empty when closed.
    const std::string& Path() const { return _path; }
    int SampleRate() const { return _iSampleRate; } // Hz, kMinRate..kMaxRate
    int Channels() const { return _nChannels; }     // 1..kMaxChannels
    // As the header says: >= 0, or kUnknownFrames.
    int64_t Frames() const { return _nFrames; }
    // Container and encoding in libsndfile's words: "WAV (Microsoft), Signed 24 bit PCM".
    const std::string& FormatName() const { return _format; }
    // The length in seconds; negative where the header does not give it.
    double Seconds() const { return _iSampleRate > 0 ? double(_nFrames) / _iSampleRate : 0.0; }

    // The next frame Read returns, counted from the file's start.
    int64_t Position() const { return _iPosition; }
    // Moves to frame (held to 0..Frames(), or to 0 and up where the length is unknown). False, with
    // Error() set, if the file cannot seek there; the position is then unchanged.
    bool Seek(int64_t frame);
    // Reads up to nFrames frames into pOut (room for nFrames * Channels() floats). Returns the
    // frames read: fewer than asked only at the file's end, 0 once there; -1 with Error() set on a
    // read error (the disk went away, the data is damaged beyond reading).
    int64_t Read(float* pOut, int64_t nFrames);
    // True once the reads have ended before Frames(): the file is shorter than its header says.
    // Cleared by Seek.
    bool EndedEarly() const { return _bEndedEarly; }

    // Why the last Open, Seek or Read failed; empty after one that succeeded.
    const std::string& Error() const { return _error; }

private:
    bool Refuse(const std::string& reason);
    bool AtEndOfFile() const;
    // Whether libsndfile found less data than the open file's header claims.
    static bool HeaderClaimsMore(sf_private_tag* file);

    sf_private_tag* _pFile = nullptr; // owned
    int _fd = -1;                     // the file's descriptor, owned by _pFile
    std::string _path;
    std::string _format;
    std::string _error;
    int _iSampleRate = 0;
    int _nChannels = 0;
    int64_t _nFrames = 0;
    int64_t _iPosition = 0;
    bool _bEndedEarly = false;
    bool _bShorterThanHeader = false; // the header claims more data than the file holds
};
