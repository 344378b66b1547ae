#include "bench/plot_svg.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <string>
#include <vector>

namespace {

// Canvas and plot area, in SVG user units (pixels).
constexpr double WIDTH = 900, HEIGHT = 540;
constexpr double LEFT = 90, RIGHT = 620, TOP = 78, BOTTOM = 460;

// Colours told apart also in grey and by most colour-blind readers, and a
// marker shape per coder so that points on top of each other stay visible.
const char* const COLOURS[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000"};
constexpr size_t COLOUR_COUNT = sizeof COLOURS / sizeof COLOURS[0];
enum class marker { circle, square, diamond, triangle_up, triangle_down, cross };
constexpr size_t MARKER_COUNT = 6;

std::string escaped(const std::string& s) {
    std::string e;
    for (char c : s) {
        switch (c) {
            case '&': e += "&amp;"; break;
            case '<': e += "&lt;"; break;
            case '>': e += "&gt;"; break;
            case '"': e += "&quot;"; break;
            default: e += c;
        }
    }
    return e;
}

// A tick step of 1, 2 or 5 times a power of ten, about span / 5.
double tick_step(double span) {
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    return 10 * power;
}

struct axis {
    double lo, hi, step;
    double map(double v, double from, double to) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// An axis over [lo, hi] widened to whole ticks; from zero when `from_zero`.
axis nice_axis(double lo, double hi, bool from_zero) {
    if (from_zero) lo = 0;
    if (hi <= lo) hi = lo + (lo == 0 ? 1 : std::fabs(lo) * 0.1);
    double pad = from_zero ? 0 : (hi - lo) * 0.15;
    double step = tick_step(hi - lo + 2 * pad);
    return {std::floor((lo - pad) / step) * step, std::ceil((hi + pad) / step) * step, step};
}

int decimals_for(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

struct y_scale {
    const char* label;
    double divisor;  // shown value = raw value / divisor
};

y_scale size_scale(double largest) {
    if (largest >= 1e7) return {"compressed size (MB, 10^6 bytes)", 1e6};
    if (largest >= 1e4) return {"compressed size (kB, 10^3 bytes)", 1e3};
    return {"compressed size (bytes)", 1};
}

void draw_marker(std::ostream& out, marker m, double x, double y, const char* colour) {
    const double r = 6;
    switch (m) {
        case marker::circle:
            fmt::print(out, R"svg(<circle cx="{:.1f}" cy="{:.1f}" r="{}" fill="{}" stroke="white"/>)svg", x, y, r, colour);
            break;
        case marker::square:
            fmt::print(out, R"svg(<rect x="{:.1f}" y="{:.1f}" width="{}" height="{}" fill="{}" stroke="white"/>)svg", x - r, y - r,
                       2 * r, 2 * r, colour);
            break;
        case marker::diamond:
            fmt::print(out, R"svg(<polygon points="{:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f}" fill="{}" stroke="white"/>)svg",
                       x, y - 1.3 * r, x + 1.3 * r, y, x, y + 1.3 * r, x - 1.3 * r, y, colour);
            break;
        case marker::triangle_up:
        case marker::triangle_down: {
            const double d = m == marker::triangle_up ? 1 : -1;
            fmt::print(out, R"svg(<polygon points="{:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f}" fill="{}" stroke="white"/>)svg", x,
                       y - d * 1.3 * r, x + 1.2 * r, y + d * r, x - 1.2 * r, y + d * r, colour);
            break;
        }
        case marker::cross:
            fmt::print(out,
                       R"svg(<path d="M{:.1f},{:.1f}L{:.1f},{:.1f}M{:.1f},{:.1f}L{:.1f},{:.1f}" stroke="{}" stroke-width="3"/>)svg",
                       x - r, y - r, x + r, y + r, x - r, y + r, x + r, y - r, colour);
            break;
    }
}

}  // namespace

void write_plot(std::ostream& out, const bench_results& results, plot_axis y_axis) {
    const input_result& t = results.total;
    const bool bpb = y_axis == plot_axis::bits_per_byte;
    auto y_value = [&](double size) { return bpb ? bits_per_byte(size, t.length).value_or(0) : size; };
    auto speed = [&](const span_summary& s) { return speed_mb_s(t.length, s.median_seconds).value_or(0); };

    double y_lo = 1e300, y_hi = -1e300, x_hi = 0;
    for (const coder_measurement& m : t.coders) {
        const double y = y_value(static_cast<double>(m.container_bytes));
        y_lo = std::min(y_lo, y);
        y_hi = std::max(y_hi, y);
        x_hi = std::max(x_hi, speed(m.decode));
    }
    const double entropy_y = y_value(t.entropy_bytes);
    const double model_x = speed(t.model.decode);
    if (t.coders.empty()) y_lo = y_hi = entropy_y;
    // The entropy line is always on the chart: it gives the differences
    // between the coders their true scale (a zoom onto the points alone
    // would make a few bytes look like a gulf).
    y_lo = std::min(y_lo, entropy_y);
    y_hi = std::max(y_hi, entropy_y);
    x_hi = std::max(x_hi, model_x);

    const y_scale scale = bpb ? y_scale{"bits per input byte (compressed size \xC3\x97 8 / input size)", 1}
                              : size_scale(y_hi);
    const axis xa = nice_axis(0, x_hi * 1.05, true);
    const axis ya = nice_axis(y_lo / scale.divisor, y_hi / scale.divisor, false);
    auto px = [&](double v) { return xa.map(v, LEFT, RIGHT); };
    auto py = [&](double raw) { return ya.map(raw / scale.divisor, BOTTOM, TOP); };

    fmt::print(out, R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" font-family="DejaVu Sans, Verdana, sans-serif" font-size="13">
<rect width="100%" height="100%" fill="white"/>
)svg",
               WIDTH, HEIGHT);
    const std::string what = bpb ? "Bits per byte" : "Compressed size";
    fmt::print(out, R"svg(<text x="{}" y="28" font-size="17" font-weight="bold">{} against decode speed</text>
)svg",
               LEFT, what);
    const std::string runs = results.plan.min_seconds > 0
                                 ? fmt::format("median of the runs in {:g} s", results.plan.min_seconds)
                                 : fmt::format("median of {} run{}", results.plan.iterations,
                                               results.plan.iterations == 1 ? "" : "s");
    fmt::print(out, R"svg(<text x="{}" y="50" fill="#444">Total over {} input{} ({:.2f} MB), {}. Better: lower and further right.</text>
)svg",
               LEFT, results.inputs.size(), results.inputs.size() == 1 ? "" : "s",
               static_cast<double>(t.length) / 1e6, runs);

    // Grid and tick labels.
    const int x_dec = decimals_for(xa.step), y_dec = decimals_for(ya.step);
    for (double v = xa.lo; v <= xa.hi + xa.step / 2; v += xa.step) {
        fmt::print(out, R"svg(<line x1="{0:.1f}" y1="{1}" x2="{0:.1f}" y2="{2}" stroke="#e3e3e3"/>)svg"
                        R"svg(<text x="{0:.1f}" y="{3}" text-anchor="middle">{4:.{5}f}</text>
)svg",
                   px(v), TOP, BOTTOM, BOTTOM + 18, v, x_dec);
    }
    for (double v = ya.lo; v <= ya.hi + ya.step / 2; v += ya.step) {
        const double y = ya.map(v, BOTTOM, TOP);
        fmt::print(out, R"svg(<line x1="{0}" y1="{1:.1f}" x2="{2}" y2="{1:.1f}" stroke="#e3e3e3"/>)svg"
                        R"svg(<text x="{3}" y="{4:.1f}" text-anchor="end">{5:.{6}f}</text>
)svg",
                   LEFT, y, RIGHT, LEFT - 8, y + 4, v, y_dec);
    }
    fmt::print(out, R"svg(<rect x="{}" y="{}" width="{}" height="{}" fill="none" stroke="#888"/>
)svg",
               LEFT, TOP, RIGHT - LEFT, BOTTOM - TOP);
    fmt::print(out, R"svg(<text x="{}" y="{}" text-anchor="middle">decode speed (MB/s of decoded data, 10^6 bytes a second)</text>
)svg",
               (LEFT + RIGHT) / 2, BOTTOM + 42);
    fmt::print(out, R"svg(<text transform="translate({},{}) rotate(-90)" text-anchor="middle">{}</text>
)svg",
               LEFT - 62, (TOP + BOTTOM) / 2, escaped(scale.label));

    // Reference lines: the size no order-0 coder can beat on average, and the
    // speed of the model's loops with no coding at all.
    fmt::print(out, R"svg(<g class="reference" data-reference="entropy"><line x1="{0}" y1="{1:.1f}" x2="{2}" y2="{1:.1f}" stroke="#555" stroke-dasharray="6 4"/>)svg"
                    R"svg(<text x="{3}" y="{4:.1f}" fill="#555" stroke="white" stroke-width="4" paint-order="stroke">order-0 entropy</text></g>
)svg",
               LEFT, py(entropy_y), RIGHT, LEFT + 6, py(entropy_y) - 6);
    if (model_x > 0) {
        fmt::print(out, R"svg(<g class="reference" data-reference="model"><line x1="{0:.1f}" y1="{1}" x2="{0:.1f}" y2="{2}" stroke="#555" stroke-dasharray="2 3"/>)svg"
                        R"svg(<text transform="translate({3:.1f},{4}) rotate(-90)" text-anchor="end" fill="#555" stroke="white" stroke-width="4" paint-order="stroke">model alone, no coding</text></g>
)svg",
                   px(model_x), TOP, BOTTOM, px(model_x) - 6, TOP + 6);
    }

    // One series per coder, and its legend entry with the figures.
    fmt::print(out, R"svg(<text x="{}" y="{}" font-weight="bold">coder</text>)svg"
                    R"svg(<text x="{}" y="{}" font-weight="bold" text-anchor="end">{}</text>)svg"
                    R"svg(<text x="{}" y="{}" font-weight="bold" text-anchor="end">MB/s</text>
)svg",
               RIGHT + 24, TOP + 6, RIGHT + 190, TOP + 6, bpb ? "bits/B" : "bytes", RIGHT + 252, TOP + 6);
    for (size_t i = 0; i < t.coders.size(); ++i) {
        const coder_measurement& m = t.coders[i];
        const double size = static_cast<double>(m.container_bytes);
        const char* colour = COLOURS[i % COLOUR_COUNT];
        const marker shape = static_cast<marker>(i % MARKER_COUNT);
        const double ly = TOP + 30 + 24.0 * static_cast<double>(i);
        const std::string y_text = bpb ? fmt::format("{:.4f}", y_value(size))
                                       : fmt::format("{}", m.container_bytes);
        fmt::print(out, R"svg(<g class="series" data-coder="{}"><title>{}: {} {}, decode {:.1f} MB/s</title>)svg",
                   escaped(m.coder), escaped(m.coder), y_text, bpb ? "bits/B" : "", speed(m.decode));
        draw_marker(out, shape, px(speed(m.decode)), py(y_value(size)),
                    colour);
        draw_marker(out, shape, RIGHT + 32, ly - 4, colour);
        fmt::print(out, R"svg(<text x="{}" y="{:.1f}">{}</text><text x="{}" y="{:.1f}" text-anchor="end">{}</text>)svg"
                        R"svg(<text x="{}" y="{:.1f}" text-anchor="end">{:.1f}</text></g>
)svg",
                   RIGHT + 46, ly, escaped(m.coder), RIGHT + 190, ly, y_text, RIGHT + 252, ly, speed(m.decode));
    }
    const double note_y = TOP + 50 + 24.0 * static_cast<double>(t.coders.size());
    fmt::print(out, R"svg(<text x="{}" y="{:.1f}" fill="#444" font-size="12">entropy: {}</text>
<text x="{}" y="{:.1f}" fill="#444" font-size="12">model alone: {:.1f} MB/s</text>
<text x="{}" y="{:.1f}" fill="#444" font-size="12">memcpy: {:.0f} MB/s (off the chart)</text>
<text x="{}" y="{:.1f}" fill="#444" font-size="11">The entropy is of each input's own byte</text>
<text x="{}" y="{:.1f}" fill="#444" font-size="11">frequencies: an adaptive model can beat it.</text>
)svg",
               RIGHT + 24, note_y, bpb ? fmt::format("{:.4f} bits/B", entropy_y)
                                       : fmt::format("{:.0f} bytes", t.entropy_bytes),
               RIGHT + 24, note_y + 18, model_x, RIGHT + 24, note_y + 36, speed(t.copy), RIGHT + 24, note_y + 62,
               RIGHT + 24, note_y + 76);
    fmt::print(out, R"svg(<text x="{}" y="{}" fill="#666" font-size="11">{}</text>
</svg>
)svg",
               LEFT, HEIGHT - 14, escaped(results.machine.cpu + "; " + results.machine.compiler + "; " + results.machine.flags));
}
