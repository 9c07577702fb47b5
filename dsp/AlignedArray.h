#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// A fixed-size array of trivially copyable values aligned to 64 bytes (a cache line, and the
// widest vector load the transforms use), zero-filled on construction. Owns its storage.
template <typename T> class AlignedArray {
public:
    AlignedArray() = default;
    explicit AlignedArray(size_t count) : _nCount(count) {
        if (count == 0) {
            return;
        }
        const size_t bytes = (count * sizeof(T) + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, bytes);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        _p.reset(static_cast<T*>(p));
        for (size_t i = 0; i < count; ++i) {
            _p[i] = T{};
        }
    }

    T* data() { return _p.get(); }
    const T* data() const { return _p.get(); }
    size_t size() const { return _nCount; }
    T& operator[](size_t i) { return _p[i]; }
    const T& operator[](size_t i) const { return _p[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> _p;
    size_t _nCount = 0;
};
