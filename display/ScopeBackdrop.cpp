#include "display/ScopeBackdrop.h"

#include <algorithm>

void ScopeBackdrop::Reset(int width, int height) {
    _iWidth = std::max(width, 0);
    _iHeight = std::max(height, 0);
    _vCodes.assign(size_t(_iWidth) * size_t(_iHeight), 0);
    _vMarked.clear();
}
