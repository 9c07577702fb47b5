/*
 * Steps through whole-pixel positions kSpacing apart and returns them as lists; only the starting
 * point and the end test differ between the functions.
 */
#include "display/geometry/GridGeometry.h"

namespace GridGeometry {

std::vector<int> VerticalLines(float width) {
    std::vector<int> xs;
    const int limit = int(width);
    for (int x = kSpacing; x < limit; x += kSpacing)
        xs.push_back(x);
    return xs;
}

std::vector<int> HorizontalFromBottom(float height) {
    std::vector<int> ys;
    for (int y = int(height); y >= 0; y -= kSpacing)
        ys.push_back(y);
    return ys;
}

std::vector<int> HorizontalFromMiddle(float height) {
    std::vector<int> ys;
    const int middle = int(height * 0.5f);
    for (int y = middle; y >= 0; y -= kSpacing)
        ys.push_back(y);
    // For height 250 the pass above gives 125, 25 and this one 125, 225.
    for (int y = middle; float(y) <= height; y += kSpacing)
        ys.push_back(y);
    return ys;
}

} // namespace GridGeometry
