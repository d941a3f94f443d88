/*
 * Blurs alpha masks with repeated box averages and keeps finished masks for reuse. blurAlphaMask
 * turns sigma into three box windows and runs them along the rows, then along the columns. Each
 * boxPass slides a running sum, so its cost per sample does not grow with sigma. BlurMaskCache
 * keeps its entries in order of use: find moves a hit to the back, and insert evicts from the
 * front.
 */
#include "glimra/gfx/blurMask.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace glimra::gfx {

namespace {

// One box pass along a line of `count` samples `step` bytes apart. The box
// covers `left` samples before and `right` after each output sample.
void boxPass(std::uint8_t* line, int count, int step, int left, int right, std::vector<std::uint8_t>& scratch)
{
    // The line is overwritten as it is processed, while the window still needs the old samples, so
    // they are read from a copy.
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[std::ptrdiff_t(i) * step];
    int size = left + right + 1;
    std::uint32_t sum = 0;
    // Window for output 0 spans [-left, right]; samples outside are zero.
    for (int i = 0; i <= std::min(right, count - 1); ++i)
        sum += scratch[std::size_t(i)];
    for (int i = 0; i < count; ++i) {
        // Adding half the size rounds to nearest: a sum of 255 over 5 samples gives (255 + 2) / 5
        // = 51.
        line[std::ptrdiff_t(i) * step] = std::uint8_t((sum + std::uint32_t(size / 2)) / std::uint32_t(size));
        // Moves the window on by one: with left and right both 2, after output 3 sample 6 enters
        // and sample 1 leaves.
        int enter = i + right + 1;
        int leave = i - left;
        if (enter < count)
            sum += scratch[std::size_t(enter)];
        if (leave >= 0)
            sum -= scratch[std::size_t(leave)];
    }
}

struct BoxPlan {
    int left[3];
    int right[3];
};

// Three box blurs approximate a Gaussian (the SVG filter specification's rule).
BoxPlan boxesFor(float sigma)
{
    // Sigma 2 gives d = 4: boxes reaching 2 left and 1 right, 1 and 2, then 2 and 2. The reaches
    // add up to 5 on each side, so the blur does not shift the shape. A very small sigma gives d =
    // 1, which leaves the mask unchanged.
    int d = int(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
    d = std::max(d, 1);
    BoxPlan plan;
    if (d % 2 == 1) {
        for (int i = 0; i < 3; ++i)
            plan.left[i] = plan.right[i] = (d - 1) / 2;
    } else {
        // Two boxes of even size, one leaning each way, then one centred box of d + 1.
        plan.left[0] = d / 2, plan.right[0] = d / 2 - 1;
        plan.left[1] = d / 2 - 1, plan.right[1] = d / 2;
        plan.left[2] = plan.right[2] = d / 2;
    }
    return plan;
}

} // namespace

// Sigma 2 gives 7, which covers the 5 samples that the three boxes reach.
int blurPadding(float sigma) { return sigma > 0 ? int(std::ceil(sigma * 3.0f)) + 1 : 0; }

void blurAlphaMask(std::uint8_t* data, int width, int height, int stride, float sigma)
{
    // Written as a negation so that a NaN sigma is turned away too.
    if (!(sigma > 0) || width <= 0 || height <= 0)
        return;
    BoxPlan plan = boxesFor(sigma);
    std::vector<std::uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(data + std::ptrdiff_t(y) * stride, width, 1, plan.left[pass], plan.right[pass], scratch);
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int x = 0; x < width; ++x)
            boxPass(data + x, height, stride, plan.left[pass], plan.right[pass], scratch);
    }
}

// One cache per thread, so find and insert need no lock.
BlurMaskCache& BlurMaskCache::forThisThread()
{
    thread_local BlurMaskCache cache;
    return cache;
}

cairo_surface_t* BlurMaskCache::find(const BlurShapeKey& key)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
    if (it == m_entries.end())
        return nullptr;
    // Turns A, B, C into B, C, A on a hit for A. Afterwards `it` no longer points at the hit,
    // hence back() below.
    std::rotate(it, it + 1, m_entries.end());
    return cairo_surface_reference(m_entries.back().mask.get());
}

void BlurMaskCache::insert(const BlurShapeKey& key, cairo_surface_t* mask)
{
    auto bytesOf = [](cairo_surface_t* s) {
        return std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(cairo_image_surface_get_height(s));
    };
    std::size_t bytes = bytesOf(mask);
    // A mask over the whole budget would push out every entry and still not fit.
    if (bytes > byteBudget)
        return;
    std::size_t total = bytes;
    for (const auto& entry : m_entries)
        total += bytesOf(entry.mask.get());
    // The total already counts the new mask, and a full count evicts one entry to make room for
    // it.
    while (!m_entries.empty() && (m_entries.size() >= capacity || total > byteBudget)) {
        total -= bytesOf(m_entries.front().mask.get());
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back({ key, shareSurface(mask) });
}

} // namespace glimra::gfx
