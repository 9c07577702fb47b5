#pragma once

// What the fuzz targets of the file readers share: a broken contract aborts (libFuzzer and the
// seeded driver both report the input that did it), and one private folder for the whole run
// holds the input as a file, in memory where there is a /dev/shm. Header-only: the libFuzzer
// builds compile a target from its sources alone.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "reader contract broken: %s\n", what);
        std::abort();
    }
}

// A private folder with one input file named name in it; both removed when it goes.
struct FuzzFolder {
    std::string path;
    std::string file;
    explicit FuzzFolder(const char* name) {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/orvane-fuzz.XXXXXX"
                                                              : "/tmp/orvane-fuzz.XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr, "a private folder");
        path = pattern;
        file = path + "/" + name;
    }
    ~FuzzFolder() {
        ::unlink(file.c_str());
        ::rmdir(path.c_str());
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
};

// Writes size bytes of data to path, replacing what was there.
inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "the input file opens");
    Check(size == 0 || ::write(fd, data, size) == ssize_t(size), "the input file is written");
    ::close(fd);
}
