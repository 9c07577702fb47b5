#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The spectrum display's marker frequencies in whole hertz, in the order they were added.
// The marker dialog edits it on the UI thread while the analysis worker draws from it; every
// operation takes the lock, so a reader always sees a whole list, never one half-edited.
// The trade: the worker copies the list once per frame (a few ints) instead of reading it
// lock-free.
class MarkerList {
public:
    MarkerList() = default;
    MarkerList(const MarkerList&) = delete;
    MarkerList& operator=(const MarkerList&) = delete;

    // Copies the list into out, reusing out's storage (no allocation once it is large enough).
    // Any thread.
    void CopyTo(std::vector<int32_t>& out) const;
    std::vector<int32_t> Values() const;
    void Assign(std::vector<int32_t> values);

    size_t Size() const;
    bool Contains(int32_t value) const;
    // Appends value unless the list holds it already; returns whether it was appended.
    bool AddUnique(int32_t value);
    // Puts to in the place of the first entry equal to from. False, changing nothing, when no
    // entry equals from, or when to is another value that the list holds already.
    bool Replace(int32_t from, int32_t to);
    // Removes every entry equal to value, the others keep their order; returns how many went.
    size_t RemoveAll(int32_t value);

private:
    mutable std::mutex _csLock; // guards _vMarkers
    std::vector<int32_t> _vMarkers;
};
