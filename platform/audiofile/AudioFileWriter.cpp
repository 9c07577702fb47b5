/*
 * Streams interleaved float frames into a .wav or .flac file through libsndfile. Open checks the
 * request, creates the file and gives it a valid header; Write appends frames and refreshes the
 * header as they add up; Close finishes the file. Failures in Open and Write go through Fail,
 * which records the reason and closes an open file. A null _pFile with a non-empty _error
 * therefore means "stopped": Write and Close keep returning false until the next Open.
 */
#include "platform/audiofile/AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

namespace {

// Cuts at the last dot: "Take.WAV" gives ".wav". A dot before the last slash belongs to a folder,
// so "/a.b/take" gives an empty string, which Open refuses.
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

} // namespace

AudioFileWriter::~AudioFileWriter() {
    Close();
}

bool AudioFileWriter::Fail(const std::string& reason) {
    _error = "\"" + _path + "\": " + reason;
    if (_pFile != nullptr) {
        // What reached the file stays readable: the header says so before the file is closed.
        sf_command(_pFile, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        sf_close(_pFile);
        _pFile = nullptr;
    }
    return false;
}

bool AudioFileWriter::Open(const std::string& path, int rate, int channels,
                           AudioSampleFormat format) {
    Close();
    _path = path;
    _error.clear();
    _iSampleRate = 0;
    _nChannels = 0;
    _nWritten = 0;
    _nSinceHeader = 0;
    // The same bounds as AudioFileReader's, so that a recording can be read back; change them
    // together.
    if (rate < 1 || rate > 768000)
        return Fail("cannot record at " + std::to_string(rate) + " Hz");
    if (channels < 1 || channels > 64)
        return Fail("cannot record " + std::to_string(channels) + " channels");

    const std::string extension = LowerExtension(path);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    if (extension == ".wav") {
        info.format = SF_FORMAT_RF64 |
                      (format == AudioSampleFormat::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    } else if (extension == ".flac") {
        // Overrides the request so that the clipping below and SampleFormat() follow what is
        // stored.
        format = AudioSampleFormat::Int24;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    } else {
        return Fail("a recording is saved as .wav or .flac; the file name says neither");
    }
    // Catches limits of the container itself: FLAC takes at most 8 channels, so 16 pass the bounds
    // above and stop here, before sf_open replaces an existing file.
    if (!sf_format_check(&info))
        return Fail("this program's libsndfile cannot write " + std::to_string(channels) +
                    " channels at " + std::to_string(rate) + " Hz to this kind of file");

    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return Fail(std::string("the file cannot be created (libsndfile: ") + sf_strerror(nullptr) +
                    ")");
    // Set before the next checks, so that Fail closes the file if one of them refuses.
    _pFile = file;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 &&
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE) != SF_TRUE)
        return Fail("libsndfile cannot write a WAV file that becomes RF64 past 4 GB");
    // Without clipping, a float beyond full scale can wrap around to the opposite sign when
    // converted to an integer.
    if (format == AudioSampleFormat::Int24)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A valid header, saying "no samples yet", before the first block.
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    _iSampleRate = rate;
    _nChannels = channels;
    _format = format;
    return true;
}

bool AudioFileWriter::Write(const float* pFrames, int64_t nFrames) {
    // An earlier failure keeps its own reason instead of being overwritten by "not open".
    if (_pFile == nullptr)
        return _error.empty() ? Fail("the recording is not open") : false;
    if (nFrames <= 0)
        return true;
    const sf_count_t written = sf_writef_float(_pFile, pFrames, nFrames);
    // A short write still counts the frames that went in.
    _nWritten += std::max<sf_count_t>(written, 0);
    if (written != nFrames)
        return Fail(std::string("recording stopped: the file cannot take more (libsndfile: ") +
                    sf_strerror(_pFile) + ")");
    _nSinceHeader += nFrames;
    // At 48000 Hz with blocks of 480 frames, every hundredth block gets here.
    if (_nSinceHeader >= _iSampleRate) {
        sf_command(_pFile, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        _nSinceHeader = 0;
        if (sf_error(_pFile) != SF_ERR_NO_ERROR)
            return Fail(std::string("recording stopped: the header cannot be written "
                                    "(libsndfile: ") +
                        sf_strerror(_pFile) + ")");
    }
    return true;
}

void AudioFileWriter::UpdateHeader() {
    if (_pFile == nullptr || _nSinceHeader == 0)
        return;
    sf_command(_pFile, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    _nSinceHeader = 0;
}

bool AudioFileWriter::Close() {
    if (_pFile == nullptr)
        return _error.empty();
    // The handle is gone after this call, so the message comes from the returned number.
    const int result = sf_close(_pFile);
    _pFile = nullptr;
    if (result != 0) {
        _error = "\"" + _path +
                 "\": the file could not be finished (libsndfile: " + sf_error_number(result) + ")";
        return false;
    }
    return true;
}
