#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

// The samples a recording stores: 24-bit integer (clipped at full scale) or 32-bit float (kept as
// they come, values beyond full scale included).
enum class AudioSampleFormat { Int24, Float32 };

// A recording being written, through libsndfile: every channel as it comes, to the container the
// file name's extension asks for:
// - ".wav": WAV while the file is under 4 GB, RF64 once past it (libsndfile decides at each header
//   update); 24-bit or float as asked.
// - ".flac": FLAC. FLAC holds integers only: a float recording is stored as 24-bit.
// Any other extension is refused.
//
// The file stays readable at every moment: the header is brought up to date after every second of
// samples written (counted in frames, not by a clock), and once more on Close, so a process killed
// at any time leaves a file that opens and holds all but at most the last second. What Write has
// handed over is in the kernel's hands at once (libsndfile keeps no buffer of its own for WAV);
// nothing is flushed to the disk itself (no fsync), which would stall the caller on a slow drive.
//
// A failed write (full disk, file size limit, removed drive) stops the recording: Write returns
// false with Error() naming the file and the reason, the header is brought up to date with what
// did reach the file, the file is closed and kept, and further writes are refused.
//
// Threads: one thread at a time (the one that receives the capture's blocks, never an audio
// callback: writes make system calls). The writer owns its libsndfile handle.
class AudioFileWriter {
public:
    AudioFileWriter() = default;
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;
    ~AudioFileWriter();

    // Creates (or replaces) path for rate Hz (1..768000) and channels (1..64). False, with Error()
    // set, if the extension is not one above or the file cannot be created.
    bool Open(const std::string& path, int rate, int channels, AudioSampleFormat format);
    // Appends nFrames frames of interleaved float (nFrames * Channels() values, full scale
    // -1.0..1.0). False, with Error() set, once the recording has stopped on an error.
    bool Write(const float* pFrames, int64_t nFrames);
    // Brings the header up to date with every frame written so far, at once (a recording that
    // pauses). Nothing when closed.
    void UpdateHeader();
    // Brings the header up to date and closes the file. False, with Error() set, if that fails
    // or the recording had stopped on an error. Closing a closed writer does nothing.
    bool Close();
    bool IsOpen() const { return _pFile != nullptr; }

    const std::string& Path() const { return _path; }
    int SampleRate() const { return _iSampleRate; }
    int Channels() const { return _nChannels; }
    // What the file stores: Int24 for FLAC whatever was asked.
    AudioSampleFormat SampleFormat() const { return _format; }
    // Frames that reached the file since Open.
    int64_t FramesWritten() const { return _nWritten; }
    double Seconds() const { return _iSampleRate > 0 ? double(_nWritten) / _iSampleRate : 0.0; }

    // Why the recording could not start or stopped; empty while all is well.
    const std::string& Error() const { return _error; }

private:
    bool Fail(const std::string& reason);

    sf_private_tag* _pFile = nullptr; // owned
    std::string _path;
    std::string _error;
    int _iSampleRate = 0;
    int _nChannels = 0;
    AudioSampleFormat _format = AudioSampleFormat::Int24;
    int64_t _nWritten = 0;
    int64_t _nSinceHeader = 0; // frames written since the header was last brought up to date
};
