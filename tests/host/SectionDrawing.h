// A section drawing for the host's tests: a vector image of one filled polygon with one closed contour, laid
// out as docs/vector-image-format.md, with the knobs the reader's checks need.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace host_test {

// Builds the drawing's bytes in memory: Put writes a value at a byte offset, zero-filling any gap
// when the string is too short, and Bytes uses it to fill a 128-byte header and one record behind
// it. Fields never written stay zero.
template <typename T> void Put(std::string& bytes, size_t at, T value) {
    if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value, '\0');
    std::memcpy(&bytes[at], &value, sizeof value);
}

struct Drawing {
    // The last point repeats the first, which closes the contour.
    std::vector<std::pair<double, double>> points{{0, 0}, {0.3, 0}, {0.3, 2.8}, {0.1, 2.8}, {0, 0}};
    int32_t contourEnd = -1; // -1: the last point
    int32_t arcs = 0;
    int32_t arcEnd = 2;

    std::string Bytes() const {
        std::string image(128, '\0');
        std::memcpy(&image[0], "VIMG", 4);
        Put<int32_t>(image, 4, 1);
        const size_t n = points.size();
        // Offsets count from the record's start, not the image's. Both tables keep an unused entry
        // 0, hence n + 1: five points put the ends at 88 + 6 * 16 = 184 and the arcs at 192.
        const size_t coordsAt = 88, endsAt = coordsAt + (n + 1) * 16, arcsAt = endsAt + 8;
        // A negative count reserves no room, yet is still written below as it stands.
        const size_t length = arcsAt + size_t(arcs > 0 ? arcs : 0) * 16;
        std::string record(length, '\0');
        Put<int32_t>(record, 0, int32_t(length));
        record[4] = 6;
        Put<int16_t>(record, 12, 11);
        Put<int32_t>(record, 48, int32_t(n));
        Put<int32_t>(record, 52, 1);
        Put<int32_t>(record, 56, arcs);
        Put<int64_t>(record, 64, int64_t(coordsAt));
        Put<int64_t>(record, 72, int64_t(endsAt));
        Put<int64_t>(record, 80, int64_t(arcsAt));
        for (size_t k = 0; k < n; ++k) {
            Put<double>(record, coordsAt + (k + 1) * 16, points[k].first);
            Put<double>(record, coordsAt + (k + 1) * 16 + 8, points[k].second);
        }
        // Entry 1 of the ends; any negative contourEnd becomes n, so a negative end can't be
        // produced.
        Put<int32_t>(record, endsAt + 4, contourEnd < 0 ? int32_t(n) : contourEnd);
        for (int32_t k = 0; k < arcs; ++k) {
            Put<int32_t>(record, arcsAt + size_t(k) * 16, arcEnd - 1);
            Put<int32_t>(record, arcsAt + size_t(k) * 16 + 4, arcEnd);
            Put<double>(record, arcsAt + size_t(k) * 16 + 8, 0.5);
        }
        image += record;
        // Must follow the append, as it stores the whole image's size: 128 + 192 = 320 by default.
        Put<int32_t>(image, 64, int32_t(image.size()));
        return image;
    }
};

} // namespace host_test
