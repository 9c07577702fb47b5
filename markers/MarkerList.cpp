/*
 * Guards one vector with one mutex: each method holds the lock for its whole body and hands out
 * copies or plain values, so no caller gets a reference into the list.
 */
#include "markers/MarkerList.h"

#include <algorithm>

void MarkerList::CopyTo(std::vector<int32_t>& out) const {
    std::lock_guard lock(_csLock);
    out.assign(_vMarkers.begin(), _vMarkers.end());
}

std::vector<int32_t> MarkerList::Values() const {
    std::lock_guard lock(_csLock);
    return _vMarkers;
}

void MarkerList::Assign(std::vector<int32_t> values) {
    std::lock_guard lock(_csLock);
    _vMarkers = std::move(values);
}

size_t MarkerList::Size() const {
    std::lock_guard lock(_csLock);
    return _vMarkers.size();
}

bool MarkerList::Contains(int32_t value) const {
    std::lock_guard lock(_csLock);
    return std::find(_vMarkers.begin(), _vMarkers.end(), value) != _vMarkers.end();
}

bool MarkerList::AddUnique(int32_t value) {
    std::lock_guard lock(_csLock);
    // Searched here rather than through Contains, because std::mutex is not recursive and the
    // search and the append must share one lock.
    if (std::find(_vMarkers.begin(), _vMarkers.end(), value) != _vMarkers.end())
        return false;
    _vMarkers.push_back(value);
    return true;
}

bool MarkerList::Replace(int32_t from, int32_t to) {
    std::lock_guard lock(_csLock);
    const auto at = std::find(_vMarkers.begin(), _vMarkers.end(), from);
    if (at == _vMarkers.end())
        return false;
    // With 100 and 200 held, changing 100 to 200 is refused, while 100 to 100 succeeds.
    if (to != from && std::find(_vMarkers.begin(), _vMarkers.end(), to) != _vMarkers.end())
        return false;
    *at = to;
    return true;
}

size_t MarkerList::RemoveAll(int32_t value) {
    std::lock_guard lock(_csLock);
    // Removing 5 from 5, 7, 5, 9 leaves 7, 9 and returns 2.
    const auto end = std::remove(_vMarkers.begin(), _vMarkers.end(), value);
    const auto removed = size_t(_vMarkers.end() - end);
    _vMarkers.erase(end, _vMarkers.end());
    return removed;
}
