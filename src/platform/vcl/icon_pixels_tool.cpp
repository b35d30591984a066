// Build tool: writes an icon's raw pixels (see icon_pixels.h) from its PNG file.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "platform/vcl/icon_pixels.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON.png OUTPUT\n", argv[0]);
        return 2;
    }
    const QCoreApplication application(argc, argv);
    const QByteArray pixels = vcl::IconPixels(QImage(QString::fromLocal8Bit(argv[1]), "PNG"));
    // A file that fails to load gives a null image, for which IconPixels returns nothing, so this
    // one test covers both unreadable and oversized input.
    if (pixels.isEmpty()) {
        std::fprintf(stderr, "%s: not a PNG image of at most %d x %d pixels\n", argv[1],
                     vcl::kMaxIconSide, vcl::kMaxIconSide);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    // QFile buffers its writes, so a full disk may show only at the flush; closing in the
    // destructor could not change the exit code.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(pixels) != pixels.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
