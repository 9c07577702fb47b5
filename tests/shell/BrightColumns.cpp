// Reads a picture and prints where it is brightest across two bands of rows, for the tests of the
// program's pictures:
//   BrightColumns PICTURE TOP1 BOTTOM1 TOP2 BOTTOM2
// prints "WIDTH HEIGHT X1 X2": the picture's size and, for rows TOP..BOTTOM-1 of each band, the
// column whose pixels sum the most red + green + blue. Exit 0, or 1 with the reason on stderr.
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

int Brightest(const QImage& picture, int top, int bottom) {
    long best = -1;
    int column = -1;
    for (int x = 0; x < picture.width(); ++x) {
        long sum = 0;
        for (int y = top; y < bottom; ++y) {
            const QRgb pixel = picture.pixel(x, y);
            sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
        }
        if (sum > best) {
            best = sum;
            column = x;
        }
    }
    return column;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: BrightColumns PICTURE TOP1 BOTTOM1 TOP2 BOTTOM2\n", stderr);
        return 1;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "BrightColumns: cannot read %s\n", argv[1]);
        return 1;
    }
    int rows[4];
    for (int i = 0; i < 4; ++i) {
        rows[i] = std::atoi(argv[2 + i]);
        if (rows[i] < 0 || rows[i] > picture.height()) {
            std::fprintf(stderr, "BrightColumns: row %d is outside the picture\n", rows[i]);
            return 1;
        }
    }
    std::printf("%d %d %d %d\n", picture.width(), picture.height(),
                Brightest(picture, rows[0], rows[1]), Brightest(picture, rows[2], rows[3]));
    return 0;
}
