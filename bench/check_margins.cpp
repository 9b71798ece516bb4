// How much room the tolerances of zt check's picture cases leave, measured:
//
//   check_margins PLUGIN                 every case drawn as it is and again with
//                                        every input value moved by a random -1, 0
//                                        or +1 level, twice (two seeds)
//   check_margins PLUGIN OTHER_PLUGIN    and each case of OTHER_PLUGIN (one with a
//                                        planted fault) against PLUGIN's
//
// A GPU that filters with other weights or rounds otherwise moves what the
// effect reads by about a level; the effect then carries that through its
// passes and its frame-to-frame memory. Each line gives the measures zt
// check compares, as a share of its tolerance: below 1 passes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "media/png_io.h"
#include "tools/zt/check.h"
#include "tools/zt/check_cases.h"
#include "tools/zt/picture_compare.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/system.h"

using namespace zt::cli;

namespace {

Frame stored(const Frame& f) { return frameFromPicture(zt::media::pngRoundTrip(pictureFromFrame(f))); }

// Every value moved by -1, 0 or +1 level; exact 0 and full alpha stay, as
// filtering leaves them, and colour stays within alpha.
std::function<void(Frame&)> noise(unsigned seed) {
    auto random = std::make_shared<std::mt19937>(seed);
    return [random](Frame& f) {
        std::uniform_int_distribution<int> step(-1, 1);
        for (size_t i = 0; i < f.rgba.size(); i += 4) {
            int a = f.rgba[i + 3];
            if (a > 0 && a < 255) a = std::clamp(a + step(*random), 1, 254);
            f.rgba[i + 3] = static_cast<uint8_t>(a);
            for (size_t c = 0; c < 3; ++c) f.rgba[i + c] = static_cast<uint8_t>(std::clamp(f.rgba[i + c] + step(*random), 0, a));
        }
    };
}

// The measures as shares of the tolerance; the largest decides.
void printRow(const char* label, const PictureCase& c, const Frame& result, const Frame& reference, const Frame* base) {
    const Tolerance& t = kPictureTolerance;
    if (base != nullptr) {
        const Frame mask = pieceMask(result, reference, *base);
        const PictureDifference rest = comparePictures(result, reference, t, &mask);
        const PieceStatistics a = pieceStatistics(result, *base);
        const PieceStatistics b = pieceStatistics(reference, *base);
        auto ratio = [](double x, double y) {
            const double low = std::min(std::abs(x), std::abs(y)), high = std::max(std::abs(x), std::abs(y));
            return high == 0.0 ? 1.0 : low > 0.0 ? high / low : 1e9;
        };
        double balance = 0.0;
        for (size_t k = 0; k < 3; ++k) balance = std::max(balance, std::abs(a.balance[k] - b.balance[k]));
        std::printf("  %-18s %-7s off %5.2f flip %5.2f mean %5.2f bias %5.2f | coverage %5.2f alpha %5.2f "
                    "balance %5.2f\n",
                    c.name.c_str(), label, rest.offShare / t.offShare, rest.flipShare / t.flipShare,
                    rest.meanLevels / t.meanLevels, std::abs(rest.biasLevels) / t.biasLevels, (ratio(a.coverage, b.coverage) - 1) / (kPieceTolerance.ratio - 1),
                    (ratio(a.added[3], b.added[3]) - 1) / (kPieceTolerance.ratio - 1),
                    balance / kPieceTolerance.balance);
        return;
    }
    const PictureDifference d = comparePictures(result, reference, t);
    std::printf("  %-18s %-7s off %5.2f flip %5.2f mean %5.2f bias %5.2f | largest %d/255\n", c.name.c_str(), label,
                d.offShare / t.offShare, d.flipShare / t.flipShare, d.meanLevels / t.meanLevels,
                std::abs(d.biasLevels) / t.biasLevels, d.maxLevels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: check_margins PLUGIN [OTHER_PLUGIN]\n");
        return 2;
    }
    setEnvironment("FX_DEMO_CLOCK", "1");
    try {
        PluginHost host(argv[1]);
        std::unique_ptr<PluginHost> other = argc == 3 ? std::make_unique<PluginHost>(argv[2]) : nullptr;
        std::printf("each measure as a share of its tolerance (1 = at the tolerance)\n");
        for (const PictureCase& c : pictureCases()) {
            const bool pieces = !c.pieceSets.empty();
            const Frame plain = stored(renderPictureCase(host, c, true));
            const Frame base = pieces ? stored(renderPictureCase(host, c, false)) : Frame();
            for (unsigned seed : {1u, 2u}) {
                const Frame noisy = stored(renderPictureCase(host, c, true, noise(seed)));
                printRow(seed == 1 ? "noise 1" : "noise 2", c, noisy, plain, pieces ? &base : nullptr);
            }
            if (other) printRow("other", c, stored(renderPictureCase(*other, c, true)), plain, pieces ? &base : nullptr);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "check_margins: %s\n", e.what());
        return 1;
    }
    return 0;
}
