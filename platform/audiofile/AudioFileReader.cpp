#include "platform/audiofile/AudioFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string DescribeFormat(int format) {
    std::string name;
    for (int part : {format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK}) {
        SF_FORMAT_INFO info{};
        info.format = part;
        if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 &&
            info.name != nullptr) {
            if (!name.empty())
                name += ", ";
            name += info.name;
        }
    }
    return name.empty() ? "unknown format" : name;
}

// What a file of this kind is, for a refusal: "a folder", "a FIFO", ...
const char* Kind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

AudioFileReader::AudioFileReader(AudioFileReader&& other) noexcept {
    *this = std::move(other);
}

AudioFileReader& AudioFileReader::operator=(AudioFileReader&& other) noexcept {
    if (this != &other) {
        Close();
        _pFile = std::exchange(other._pFile, nullptr);
        _fd = std::exchange(other._fd, -1);
        _bEndedEarly = std::exchange(other._bEndedEarly, false);
        _bShorterThanHeader = std::exchange(other._bShorterThanHeader, false);
        _path = std::move(other._path);
        _format = std::move(other._format);
        _error = std::move(other._error);
        _iSampleRate = std::exchange(other._iSampleRate, 0);
        _nChannels = std::exchange(other._nChannels, 0);
        _nFrames = std::exchange(other._nFrames, 0);
        _iPosition = std::exchange(other._iPosition, 0);
    }
    return *this;
}

AudioFileReader::~AudioFileReader() {
    Close();
}

void AudioFileReader::Close() {
    if (_pFile != nullptr)
        sf_close(_pFile);
    _pFile = nullptr;
    _fd = -1;
    _bEndedEarly = false;
    _bShorterThanHeader = false;
    _format.clear();
    _iSampleRate = 0;
    _nChannels = 0;
    _nFrames = 0;
    _iPosition = 0;
}

bool AudioFileReader::Refuse(const std::string& reason) {
    Close();
    _error = "\"" + _path + "\": " + reason;
    return false;
}

bool AudioFileReader::Open(const std::string& path) {
    Close();
    _path = path;
    _error.clear();

    // Our own descriptor first, so that what is checked is what libsndfile reads. O_NONBLOCK: a
    // FIFO opens at once instead of waiting for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Refuse("the file does not exist");
        if (error == EACCES || error == EPERM)
            return Refuse(std::string("the file cannot be read: you have no permission to read "
                                      "it (") +
                          std::strerror(error) + ")");
        return Refuse(std::string("the file cannot be opened (") + std::strerror(error) + ")");
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(std::string("the file cannot be examined (") + std::strerror(error) + ")");
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Refuse(std::string("this is ") + Kind(status.st_mode) + ", not an audio file");
    }
    if (status.st_size == 0) {
        ::close(fd);
        return Refuse("the file is empty");
    }
    // Reads block again from here on; a regular file never waits long.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    SF_INFO info{};
    // libsndfile owns the descriptor from here on, and closes it also when the open fails.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        const int code = sf_error(nullptr);
        const std::string said = sf_strerror(nullptr);
        switch (code) {
        case SF_ERR_UNRECOGNISED_FORMAT:
            return Refuse("not an audio file of a format this program reads (libsndfile: " + said +
                          ")");
        case SF_ERR_UNSUPPORTED_ENCODING:
            return Refuse("the audio is encoded in a way this program cannot decode "
                          "(libsndfile: " +
                          said + ")");
        case SF_ERR_MALFORMED_FILE:
            return Refuse("the file is damaged or cut short (libsndfile: " + said + ")");
        case SF_ERR_SYSTEM:
            return Refuse("the file could not be read (libsndfile: " + said + ")");
        default:
            return Refuse("the file is damaged or not audio (libsndfile: " + said + ")");
        }
    }
    _pFile = file;
    _fd = fd;
    if (info.channels <= 0)
        return Refuse("the file says it has no channels");
    if (info.channels > kMaxChannels)
        return Refuse("the file says it has " + std::to_string(info.channels) +
                      " channels; at most " + std::to_string(kMaxChannels) + " can be read");
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
        return Refuse("the file says its sample rate is " + std::to_string(info.samplerate) +
                      " Hz, outside " + std::to_string(kMinRate) + " Hz to " +
                      std::to_string(kMaxRate / 1000) + " kHz");
    if (info.frames == SF_COUNT_MAX) {
        // No length in the header (a FLAC recording never finished, an Ogg file cut short): the
        // file is worth opening only if a first frame comes out of it.
        std::vector<float> first(size_t(info.channels));
        if (sf_readf_float(file, first.data(), 1) != 1)
            return Refuse("the file's length cannot be found and no sound can be read from it; "
                          "it may have been cut short");
        if (sf_seek(file, 0, SEEK_SET) != 0)
            return Refuse(std::string("the file says nothing of its length and cannot go back "
                                      "to its start (libsndfile: ") +
                          sf_strerror(file) + ")");
    }
    _bShorterThanHeader = HeaderClaimsMore(file);
    _iSampleRate = info.samplerate;
    _nChannels = info.channels;
    _nFrames = info.frames == SF_COUNT_MAX ? kUnknownFrames : std::max<sf_count_t>(info.frames, 0);
    _format = DescribeFormat(info.format);
    return true;
}

// libsndfile trims the length of a file whose header claims more data than the file holds, and
// says so only in its log ("data : 384000 (should be 99956)"). A length of 0 or 0xFFFFFFFF is a
// stream written without knowing its length (a recording piped to a file), not a damaged file.
bool AudioFileReader::HeaderClaimsMore(SNDFILE* file) {
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string text(log);
    for (size_t at = text.find("\ndata : "); at != std::string::npos;
         at = text.find("\ndata : ", at + 1)) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        unsigned long long claimed = 0;
        if (line.find("(should be") != std::string::npos &&
            std::sscanf(line.c_str(), "data : %llu", &claimed) == 1 && claimed != 0 &&
            claimed != 0xFFFFFFFFull)
            return true;
    }
    return false;
}

// A decoder that fails where the file's bytes end (a FLAC frame cut in half by a recording that
// was killed) meets a file cut short, not a failing disk: the reads simply end there.
bool AudioFileReader::AtEndOfFile() const {
    struct stat status {};
    const off_t at = ::lseek(_fd, 0, SEEK_CUR);
    return at >= 0 && ::fstat(_fd, &status) == 0 && at >= status.st_size;
}

bool AudioFileReader::Seek(int64_t frame) {
    if (_pFile == nullptr) {
        _error = "no file is open";
        return false;
    }
    frame = _nFrames == kUnknownFrames ? std::max<int64_t>(frame, 0)
                                       : std::clamp<int64_t>(frame, 0, _nFrames);
    if (sf_seek(_pFile, frame, SEEK_SET) < 0) {
        _error = "\"" + _path + "\": cannot move to frame " + std::to_string(frame) +
                 " (libsndfile: " + sf_strerror(_pFile) + ")";
        // Where the file now stands is unknown: go back to where the reads were.
        sf_seek(_pFile, _iPosition, SEEK_SET);
        return false;
    }
    _iPosition = frame;
    _bEndedEarly = false;
    _error.clear();
    return true;
}

int64_t AudioFileReader::Read(float* pOut, int64_t nFrames) {
    if (_pFile == nullptr) {
        _error = "no file is open";
        return -1;
    }
    if (nFrames <= 0)
        return 0;
    const sf_count_t got = sf_readf_float(_pFile, pOut, nFrames);
    // What came is delivered; an error behind it is reported by the next read, which gets nothing.
    if (got == 0 && sf_error(_pFile) != SF_ERR_NO_ERROR && !AtEndOfFile()) {
        _error = "\"" + _path + "\": reading stopped (libsndfile: " + sf_strerror(_pFile) + ")";
        return -1;
    }
    if (got == 0 && ((_nFrames != kUnknownFrames && _iPosition < _nFrames) || _bShorterThanHeader))
        _bEndedEarly = true;
    _iPosition += got;
    _error.clear();
    return got;
}
