// Kernels that run in wide lanes or by rearranged sums, against their plain per-pixel forms on
// noise at sizes whose rows and columns end off any lane boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
class PlainForms : public KernelScreen {
protected:
    // The work frame as noise (with runs of bright and dark pixels, so sums reach their ends)
    // and a copy of it and of channel 0's scratch frame, for the plain form to start from.
    void noise(uint32_t seed) {
        fill_noise(frame, pixels() + size_t(screen_width), seed);
        for (size_t i = 0; i < pixels(); i += 7) frame[i] = (i / 7) % 3 == 0 ? 0xFFFFFFFFu : frame[i] & 0xFF000000u;
        input.assign(frame, frame + pixels() + size_t(screen_width));
        scratch0.assign(frame_scratch[0], frame_scratch[0] + pixels());
    }
    uint8_t in_byte(int32_t x, int32_t y, int c) const {
        return uint8_t(input[size_t(y) * size_t(screen_width) + size_t(x)] >> (8 * c));
    }
    std::vector<uint32_t> input, scratch0;
};

struct Size {
    int32_t w, h;
};
constexpr Size SIZES[] = {{37, 23}, {2, 3}, {5, 4}, {64, 3}, {3, 41}};

// Every pixel of the result against the expected frame, with its place on failure.
void expect_frames(const uint32_t* got, const std::vector<uint32_t>& want, const char* what, int arg) {
    const int32_t w = screen_width;
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << what << " " << arg << " at " << screen_width << "x" << screen_height << " ("
                                   << int32_t(i) % w << ", " << int32_t(i) / w << ")";
}

// The box passes in plain form: blue, green and red of each window of n pixels along rows
// (columns) as the floor of their mean, at the window's place + n / 2 of `out`, whose fourth
// bytes stay; then the border the windows did not reach, mirrored in.
std::vector<uint32_t> box_rows_plain(const std::vector<uint32_t>& in, std::vector<uint32_t> out, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t j = 0; j < w - n; ++j) {
            uint32_t& p = out[size_t(y) * size_t(w) + size_t(j + n / 2)];
            p &= 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int32_t x = j; x < j + n; ++x) sum += in[size_t(y) * size_t(w) + size_t(x)] >> (8 * c) & 255;
                p |= (sum / uint32_t(n)) << (8 * c);
            }
        }
    pe_median_fill_cols(out.data(), n);
    return out;
}
std::vector<uint32_t> box_columns_plain(const std::vector<uint32_t>& in, std::vector<uint32_t> out, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t j = 0; j < h - n; ++j)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = out[size_t(j + n / 2) * size_t(w) + size_t(x)];
            p &= 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int32_t y = j; y < j + n; ++y) sum += in[size_t(y) * size_t(w) + size_t(x)] >> (8 * c) & 255;
                p |= (sum / uint32_t(n)) << (8 * c);
            }
        }
    pe_median_fill_rows(out.data(), n);
    return out;
}

// Contour: marked where some step's threshold T has min <= T < max over the four neighbours
// of memory order i - 1, i + 1, i - w, i + w, for i = w + 1 .. w (h - 1) - 2.
TEST_F(PlainForms, ContourMarksAsTheNeighbourTest) {
    for (const Size s : SIZES)
        for (int level : {0, 16, 17, 40, 128, 200, 255})
            for (int rgb = 0; rgb < 2; ++rgb) {
                use(s.w, s.h);
                noise(uint32_t(level * 7 + rgb + s.w));
                const int32_t w = s.w;
                const uint32_t step = uint32_t(std::max(level, 16));
                const auto straddles = [&](uint32_t lo, uint32_t hi, uint32_t scale) {
                    for (uint32_t t = step; t < 256; t += step)
                        if (lo <= scale * t && scale * t < hi) return true;
                    return false;
                };
                std::vector<uint32_t> want(pixels(), 0);
                for (size_t i = size_t(w) + 1; int64_t(i) <= int64_t(w) * (s.h - 1) - 2; ++i) {
                    const uint32_t n[4] = {input[i - 1], input[i + 1], input[i - size_t(w)], input[i + size_t(w)]};
                    if (!rgb) {
                        uint32_t v[4];
                        for (int k = 0; k < 4; ++k) v[k] = (n[k] & 255) + (n[k] >> 8 & 255) + (n[k] >> 16 & 255);
                        if (straddles(*std::min_element(v, v + 4), *std::max_element(v, v + 4), 3)) want[i] = input[i];
                    } else {
                        for (int c = 0; c < 3; ++c) {
                            uint32_t v[4];
                            for (int k = 0; k < 4; ++k) v[k] = n[k] >> (8 * c) & 255;
                            if (straddles(*std::min_element(v, v + 4), *std::max_element(v, v + 4), 1))
                                want[i] |= input[i] & (255u << (8 * c));
                        }
                    }
                }
                if (rgb) pe_countour_rgb(&frame, 0, uint8_t(level), 0);
                else pe_countour_luma(&frame, 0, uint8_t(level), 0);
                expect_frames(frame, want, rgb ? "contour rgb" : "contour luma", level);
            }
}

// Histogram distortion: each colour plane of row j rotated by its running offset, as
// row_copy_rotated_mod does it one plane at a time.
TEST_F(PlainForms, HistogramDistortionAsThreePlaneRotations) {
    for (const Size s : SIZES)
        for (int level : {1, 200, 100000}) {
            use(s.w, s.h);
            noise(uint32_t(level + s.h));
            uint32_t bins[3][256] = {};
            for (size_t i = 0; i < pixels(); ++i)
                for (int c = 0; c < 3; ++c) ++bins[c][input[i] >> (8 * c) & 255];
            for (auto& b : bins) {
                const uint32_t most = *std::max_element(b, b + 256);
                for (uint32_t& v : b) v = most ? uint32_t(uint64_t(v) * uint32_t(level) / most) : 0;
            }
            std::vector<uint32_t> want = scratch0;
            int32_t e = 0;
            for (int c = 0; c < 3; ++c)
                for (int32_t j = 0; j < s.h; ++j) {
                    e = (e + int32_t(bins[c][j * 255 / (s.h - 1)])) / 2;
                    const size_t row = size_t(j) * size_t(s.w);
                    row_copy_rotated_mod(reinterpret_cast<const uint8_t*>(input.data() + row) + c,
                                         reinterpret_cast<uint8_t*>(want.data() + row) + c, e);
                }
            PeHistogram histogram{};
            pe_histo_dist(&frame, 0, level, histogram);
            expect_frames(frame, want, "histogram distortion", level);
        }
}

// Modulo: the ramps' remainders by the bytes, 0 for a zero byte.
TEST_F(PlainForms, ModuloAsRemainders) {
    for (const Size s : {Size{37, 23}, Size{4, 4}, Size{5, 9}, Size{300, 7}})
        for (int mode = 0; mode < 3; ++mode) {
            use(s.w, s.h);
            noise(uint32_t(mode + s.w));
            std::vector<uint8_t> col(size_t(s.w)), row(size_t(s.h));
            const auto tent = [](std::vector<uint8_t>& r) {
                const int32_t n = int32_t(r.size()), m = n / 2;
                for (int32_t k = 0; k < m; ++k) r[size_t(k)] = r[size_t(n - 1 - k)] = uint8_t(255 * k / (m - 1));
                if (n & 1) r[size_t(m)] = 255;
            };
            const auto falling = [](std::vector<uint8_t>& r) {
                const int32_t n = int32_t(r.size());
                for (int32_t k = 0; k < n; ++k) r[size_t(k)] = uint8_t(255 * (n - 1 - k) / (n - 1));
            };
            if (mode == 0) tent(col); else falling(col);
            if (mode == 2) falling(row); else tent(row);
            std::vector<uint32_t> want(pixels());
            for (int32_t y = 0; y < s.h; ++y)
                for (int32_t x = 0; x < s.w; ++x) {
                    const uint32_t v = input[size_t(y) * size_t(s.w) + size_t(x)], r = row[size_t(y)], c = col[size_t(x)];
                    const uint32_t b = v & 255, g = v >> 8 & 255, rd = v >> 16 & 255;
                    want[size_t(y) * size_t(s.w) + size_t(x)] =
                        (v & 0xFF000000u) | (rd ? (r + c) % rd : 0) << 16 | (g ? c % g : 0) << 8 | (b ? r % b : 0);
                }
            pe_modulo(frame, mode);
            expect_frames(frame, want, "modulo", mode);
        }
}

// Column box blur: each byte the floor of its window's mean, windows up to 255 rows (sums up
// to 65025), the fourth byte the scratch frame's, then the mirrored rows.
// Noise, and columns in steps (a + 1 down to row t, a below it, a and t different in every
// byte of every column), whose window sums run through nearly every value up to 255 n.
TEST_F(PlainForms, ColumnBoxBlurAsDividedSums) {
    const struct {
        Size s;
        bool steps;
    } frames[] = {{{37, 23}, false}, {{5, 300}, false}, {{1030, 4}, false}, {{1024, 300}, true}};
    for (const auto& f : frames)
        for (int n : {1, 2, 9, 22, 100, 186, 200, 255}) {
            const Size s = f.s;
            use(s.w, s.h);
            noise(uint32_t(n + s.w));
            if (f.steps) {
                for (int32_t y = 0; y <= s.h; ++y)
                    for (int32_t x = 0; x < s.w; ++x) {
                        uint32_t p = 0;
                        for (int c = 0; c < 3; ++c) {
                            const int32_t k = x * 3 + c, a = std::min(k / 12, 254), t = (k % 12) * 22 + 45;
                            p |= uint32_t(y < t ? a + 1 : a) << (8 * c);
                        }
                        frame[size_t(y) * size_t(s.w) + size_t(x)] = p | 0x5A000000u;
                    }
                input.assign(frame, frame + pixels() + size_t(s.w));
            }
            const std::vector<uint32_t> want = box_columns_plain(input, scratch0, std::min(n, s.h - 1));
            blur_box_ver(&frame, n, 0);
            expect_frames(frame, want, "column box blur", n);
        }
}

// The separable box blur in both forms (the one picked at load and the baseline one): the
// row pass, then the column pass over its result into the frame's own buffer, so that the
// fourth byte ends as the frame held it; a pass whose window is 0 does nothing. Widths end
// on and off the wide forms' steps (four and eight pixels), down to none left for a window.
TEST_F(PlainForms, SeparableBoxBlurAsRowThenColumnMeans) {
    // 1100 wide: rows longer than one chunk of sums and one band of columns.
    for (const Size s : {SIZES[0], SIZES[1], SIZES[2], SIZES[3], SIZES[4], Size{70, 45}, Size{1100, 5}, Size{1, 1},
                         Size{3, 2}, Size{8, 9}, Size{11, 12}, Size{16, 18}, Size{19, 7}, Size{33, 20}})
        for (int size : {1, 2, 3, 5, 9, 12, 16, 17, 22, 255, 261})
            for (void (*blur)(uint32_t**, int32_t, int32_t) : {blur_box_hv, blur_box_hv_plain}) {
                use(s.w, s.h);
                noise(uint32_t(size * 3 + s.w));
                std::vector<uint32_t> picture(input.begin(), input.begin() + std::ptrdiff_t(pixels())), spare = scratch0;
                const int32_t across = std::min(size & 255, s.w - 2), down = std::min(size & 255, s.h - 1);
                // A pass writes the spare buffer, which then holds the picture.
                const auto pass = [&](auto plain, int32_t n) {
                    if (n < 1) return;
                    std::vector<uint32_t> out = plain(picture, spare, n);
                    spare = picture, picture = out;
                };
                pass(box_rows_plain, across);
                pass(box_columns_plain, down);
                blur(&frame, size, 0);
                expect_frames(frame, picture, blur == blur_box_hv ? "box blur" : "box blur plain", size);
            }
}

// Emboss in one pass a row against its four-pass form: the frame and the light image left in
// the scratch frame, for every type (3 changes nothing but the scratch) and levels at both ends.
TEST_F(PlainForms, EmbossAsItsFourPasses) {
    std::vector<uint8_t> table(size_t(EMBOSS_TABLE_SIDE) * EMBOSS_TABLE_SIDE);
    uint32_t t = 9;
    for (auto& b : table) b = uint8_t((t = t * 1103515245u + 12345u) >> 16);
    // 66 wide: inner pixels a whole number of eight-pixel steps.
    for (const Size s : {SIZES[0], SIZES[1], SIZES[2], SIZES[3], SIZES[4], Size{70, 45}, Size{66, 5}, Size{1, 4},
                         Size{9, 1}})
        for (uint8_t type : {0, 1, 2, 3})
            for (int32_t level : {0, 100, 127}) {
                use(s.w, s.h);
                noise(uint32_t(s.w * 7 + type + level));
                pe_emboss_plain(&frame, 0, table.data(), type, level);
                const std::vector<uint32_t> want(frame, frame + pixels()),
                    want_light(frame_scratch[0], frame_scratch[0] + pixels());
                std::copy(input.begin(), input.end(), frame);
                std::copy(scratch0.begin(), scratch0.end(), frame_scratch[0]);
                pe_emboss(&frame, 0, table.data(), type, level);
                expect_frames(frame, want, "emboss type", type * 1000 + level);
                expect_frames(frame_scratch[0], want_light, "emboss light, type", type * 1000 + level);
            }
}

// Square box blur beyond the tables: the floor of each 2a x 2a block's mean, on noise and on
// flat frames of every byte (sums that are exact multiples of the block, the case a
// reciprocal rounding down would miss).
TEST_F(PlainForms, SquareBoxBlurAsDividedBlocks) {
    ASSERT_TRUE(pe_average_tables_init());
    for (int32_t a : {17, 23, 40}) {
        const int32_t w = 2 * a + 9, h = 2 * a + 6;
        for (int v = -1; v < 256; ++v) {
            use(w, h);
            noise(uint32_t(a * 300 + v));
            if (v >= 0)
                for (size_t i = 0; i < pixels() + size_t(w); ++i)
                    frame[i] = 0x7F000000u | uint32_t(255 - v) << 16 | uint32_t(v ^ 0x55) << 8 | uint32_t(v);
            input.assign(frame, frame + pixels() + size_t(w));
            std::vector<uint32_t> want = scratch0;
            const uint32_t cells = uint32_t(4 * a * a);
            for (int32_t y = a; y <= h - a - 2; ++y)
                for (int32_t x = a; x <= w - a - 1; ++x) {
                    uint32_t out = 0;
                    for (int c = 0; c < 3; ++c) {
                        uint32_t sum = 0;
                        for (int32_t j = y - a; j < y + a; ++j)
                            for (int32_t i = x - a; i < x + a; ++i) sum += in_byte(i, j, c);
                        out |= sum / cells << (8 * c);
                    }
                    want[size_t(y) * size_t(w) + size_t(x)] = out;
                }
            blur_box_square(&frame, 0, a);
            expect_frames(frame, want, "square box blur", a * 1000 + v);
        }
    }
}

// Brightness-sized pixelation: the pixel at the start of its cell, by remainders; the taller
// frame has rows in cells of every size.
TEST_F(PlainForms, LumaPixelAsRemainders) {
    for (const Size s : {Size{37, 23}, Size{300, 7}, Size{260, 230}})
        for (int dark = 0; dark < 2; ++dark)
            for (int size : {0, 1, 7, 100, 255})
                for (int rgb = 0; rgb < 2; ++rgb) {
                    use(s.w, s.h);
                    noise(uint32_t(size * 4 + dark * 2 + rgb));
                    std::vector<uint32_t> want = scratch0;
                    for (int32_t y = 0; y < s.h; ++y)
                        for (int32_t x = 0; x < s.w; ++x) {
                            const size_t i = size_t(y) * size_t(s.w) + size_t(x);
                            const auto cell_of = [&](int32_t v, int32_t top) {
                                return size * (dark ? v : top - v) / top + 1;
                            };
                            if (!rgb) {
                                const int32_t sum = in_byte(x, y, 0) + in_byte(x, y, 1) + in_byte(x, y, 2);
                                const int32_t d = cell_of(sum, 767);
                                want[i] = input[size_t(y - y % d) * size_t(s.w) + size_t(x - x % d)];
                            } else {
                                for (int c = 0; c < 3; ++c) {
                                    const int32_t d = cell_of(in_byte(x, y, c), 255);
                                    const uint32_t v = in_byte(x - x % d, y - y % d, c);
                                    want[i] = (want[i] & ~(255u << (8 * c))) | v << (8 * c);
                                }
                            }
                        }
                    if (rgb) pe_luma_pixel_rgb(&frame, 0, uint8_t(dark), uint8_t(size));
                    else pe_luma_pixel_luma(&frame, 0, uint8_t(dark), uint8_t(size));
                    expect_frames(frame, want, rgb ? "luma pixel rgb" : "luma pixel luma", dark * 1000 + size);
                }
}

// Brightness-sized blur: each colour byte the sum of its eight ring samples' bytes over 8,
// a sample that would leave the frame taken at distance 0 on that axis; the radius by the
// pixel's byte sum (luma) or by each byte itself (rgb). The taller frame has rows whose ring
// stays inside at every radius, and rows near both ends.
TEST_F(PlainForms, LumaBlurAsRingMeans) {
    for (const Size s : {Size{37, 23}, Size{300, 7}, Size{260, 230}})
        for (int dark = 0; dark < 2; ++dark)
            for (int size : {0, 1, 7, 100, 255})
                for (int rgb = 0; rgb < 2; ++rgb) {
                    use(s.w, s.h);
                    noise(uint32_t(size * 4 + dark * 2 + rgb));
                    std::vector<uint32_t> want = scratch0;
                    for (int32_t y = 0; y < s.h; ++y)
                        for (int32_t x = 0; x < s.w; ++x) {
                            uint32_t& out = want[size_t(y) * size_t(s.w) + size_t(x)];
                            const int32_t sum = in_byte(x, y, 0) + in_byte(x, y, 1) + in_byte(x, y, 2);
                            for (int c = 0; c < 3; ++c) {
                                const int32_t r = rgb ? size * (dark ? in_byte(x, y, c) : 255 - in_byte(x, y, c)) / 255
                                                      : size * (dark ? sum : 767 - sum) / 767;
                                const int32_t l = x - r >= 0 ? r : 0, rt = x + r < s.w ? r : 0;
                                const int32_t u = y - r >= 0 ? r : 0, dn = y + r < s.h ? r : 0;
                                const int32_t dx[8] = {-l, rt, 0, 0, -l, rt, -l, rt};
                                const int32_t dy[8] = {0, 0, -u, dn, -u, -u, dn, dn};
                                uint32_t v = 0;
                                for (int k = 0; k < 8; ++k) v += uint32_t(in_byte(x + dx[k], y + dy[k], c) >> 3);
                                out = (out & ~(255u << (8 * c))) | (v & 255) << (8 * c);
                            }
                        }
                    if (rgb) pe_luma_blur_rgb(&frame, 0, uint8_t(dark), uint8_t(size));
                    else pe_luma_blur_luma(&frame, 0, uint8_t(dark), uint8_t(size));
                    expect_frames(frame, want, rgb ? "luma blur rgb" : "luma blur luma", dark * 1000 + size);
                }
}

// Grey difference: the saturating difference of blue against the history's, as it is, lifted
// or lowered through the blend table; the history takes the frame.
TEST_F(PlainForms, GreyDifferenceAsTheSaturatingDifference) {
    std::vector<uint8_t> table(BLEND_TABLE_BYTES);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 2654435761u >> 13);
    uint8_t* saved = blend_table;
    blend_table = table.data();
    ASSERT_TRUE(pe_sat_sub_table_init());
    for (int type = 0; type < 3; ++type) {
        use(37, 23);
        noise(uint32_t(type + 40));
        std::vector<uint32_t> history(pixels());
        fill_noise(history.data(), history.size(), 999);
        std::vector<uint32_t> want(pixels());
        for (size_t i = 0; i < pixels(); ++i) {
            const uint8_t c = uint8_t(input[i]), p = uint8_t(history[i]);
            const uint8_t d = c > p ? uint8_t(c - p) : 0;
            const uint8_t g = type == 0 ? d : type == 1 ? blend_row(128 + d / 2)[c] : blend_row(127 - d / 2)[c];
            want[i] = g * 0x010101u;
        }
        pe_difference_mono(history.data(), uint8_t(type), frame);
        expect_frames(frame, want, "grey difference", type);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(history[i], input[i]) << "history " << i;
    }
    blend_table = saved;
}

// Anaglyph: pixel x's grey smeared d = level * grey / 255 pixels, blue over lo..min(x, hi - 1)
// and red over x + 1..hi - 1 (lo, hi: x -+ d held to the row, nothing for lo = hi), pixels
// further right written later and so winning.
TEST_F(PlainForms, AnaglyphAsSmearedRuns) {
    uint32_t* const saved_grey = frame_scratch2[0];
    for (const Size s : SIZES)
        for (int level : {0, 1, 40, 255, 320}) {
            use(s.w, s.h);
            std::vector<uint32_t> grey_frame(pixels() + size_t(s.w));
            frame_scratch2[0] = grey_frame.data();
            noise(uint32_t(level + s.w * 3));
            std::vector<uint32_t> want(pixels(), 0);
            for (int32_t y = 0; y < s.h; ++y) {
                uint8_t* row = reinterpret_cast<uint8_t*>(want.data() + size_t(y) * size_t(s.w));
                for (int32_t x = 0; x < s.w; ++x) {
                    const int32_t g = (in_byte(x, y, 0) + in_byte(x, y, 1) + in_byte(x, y, 2)) / 3;
                    const int32_t d = level * g / 255;
                    const int32_t lo = std::max(x - d, 0), hi = std::min(x + d, s.w - 1);
                    if (lo == hi) continue;
                    for (int32_t p = lo; p <= std::min(x, hi - 1); ++p) row[4 * p] = uint8_t(g);
                    for (int32_t p = x + 1; p <= hi - 1; ++p) row[4 * p + 2] = uint8_t(g);
                }
            }
            pe_anaglyph(&frame, 0, level);
            frame_scratch2[0] = saved_grey;
            expect_frames(frame, want, "anaglyph", level);
        }
}
// Tile: each row's bands of n columns at both ends mixed with the opposite end, right first
// (24-bit weights), then the bands of n rows at top and bottom the same way, top first.
TEST_F(PlainForms, TileAsBandMixes) {
    for (const Size s : {Size{37, 23}, Size{1031, 9}, Size{300, 40}})
        for (int32_t n : {1, 3, 16, 255}) {
            use(s.w, s.h);
            noise(uint32_t(n + s.w));
            std::vector<uint32_t> want = input;
            want.resize(pixels());
            const uint64_t full = 16711680, step = full / uint64_t(n);
            const auto mix = [](uint32_t x, uint64_t wx, uint32_t y, uint64_t wy, uint32_t keep) {
                uint32_t out = keep & 0xFF000000u;
                for (int c = 0; c < 24; c += 8) out |= uint32_t(((((x >> c) & 255) * wx + ((y >> c) & 255) * wy) >> 24) << c);
                return out;
            };
            for (int32_t y = s.h - 1; y >= 0; --y)
                for (int32_t k = 0; k < std::min(n, s.w); ++k) {
                    uint32_t* row = want.data() + size_t(y) * size_t(s.w);
                    uint32_t &left = row[k], &right = row[s.w - 1 - k];
                    right = mix(left, full - uint64_t(k) * step, right, uint64_t(k) * step, right);
                    left = mix(right, full - uint64_t(k) * step, left, uint64_t(k) * step, left);
                }
            for (int32_t i = 0; i < std::min(n, s.h); ++i) {
                uint32_t* top = want.data() + size_t(i) * size_t(s.w);
                uint32_t* bottom = want.data() + size_t(s.h - 1 - i) * size_t(s.w);
                const uint64_t wa = full - uint64_t(i) * step, wb = uint64_t(i) * step;
                for (int32_t x = 0; x < s.w; ++x) top[x] = mix(top[x], wb, bottom[x], wa, top[x]);
                for (int32_t x = 0; x < s.w; ++x) bottom[x] = mix(bottom[x], wb, top[x], wa, bottom[x]);
            }
            pe_tile(frame, s.w, s.h, n);
            expect_frames(frame, want, "tile", n);
        }
}

// One byte plane of a row moved by n (wrapped once into 0..width - 1, else nothing moves):
// the bytes that leave fall off, zeros enter, the other bytes of each pixel stay as they were.
TEST_F(PlainForms, RowPlaneShiftAsMovedBytes) {
    for (const int32_t w : {1, 7, 33, 1031})
        for (const int32_t n : {0, 1, -1, 5, -17, w / 2, w - 1, -(w - 1), w + 3})
            for (int plane = 0; plane < 3; ++plane) {
                std::vector<uint32_t> src(static_cast<size_t>(w)), dst(static_cast<size_t>(w));
                fill_noise(src.data(), src.size(), uint32_t(w * 31 + n * 3 + plane));
                fill_noise(dst.data(), dst.size(), uint32_t(w + n + plane + 7));
                std::vector<uint32_t> want = dst;
                int32_t m = n < 0 ? n + w : n;
                if (m >= w) m -= w;
                const int32_t keep = w - m;
                for (int32_t k = 0; k < w && m >= 0 && m < w; ++k) {
                    // Wrapped into range: a shift left by m when most of the row stays, else right by keep.
                    const int32_t from = keep > m ? k + m : k - keep;
                    const uint32_t v = from >= 0 && from < w ? (src[size_t(from)] >> (8 * plane)) & 255 : 0;
                    want[size_t(k)] = (want[size_t(k)] & ~(255u << (8 * plane))) | v << (8 * plane);
                }
                row_plane_shift(reinterpret_cast<const uint8_t*>(src.data()) + plane,
                                reinterpret_cast<uint8_t*>(dst.data()) + plane, w, n);
                for (int32_t k = 0; k < w; ++k)
                    ASSERT_EQ(dst[size_t(k)], want[size_t(k)]) << "w " << w << " n " << n << " plane " << plane << " k " << k;
            }
}
// Line median: per byte, the (n + 1)-th smallest of the window's 2n + 1 values, the values
// beyond the region (n places on one side, n + 1 on the other) counting as 0; the vertical form
// leaves outside its region what its column-order work space holds there (src read in column
// order), the horizontal one dst's own pixels; then both mirror in. Every length up to past
// the switch from networks to the histogram, on noise, on two-level noise (every byte 0 or 255:
// right on all of them, a network is right on any values), on a few values (ties), on flat and
// graded frames, at sizes with no region, with one too low for the mirror to read only the
// region, and with rows off any lane boundary.
TEST_F(PlainForms, MedianAsSortedWindows) {
    enum Kind { NOISE, TWO_LEVEL, FEW, FLAT, GRADE };
    const Size sizes[] = {{37, 23}, {70, 45}, {3, 41}, {41, 3}, {9, 8}, {19, 17}, {2, 2}, {33, 130}};
    for (const Size s : sizes)
        for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 17, 30})
            for (const Kind kind : {NOISE, TWO_LEVEL, FEW, FLAT, GRADE})
                for (int32_t direction : {0, 1}) {
                    use(s.w, s.h);
                    noise(uint32_t(n * 5 + kind + s.w * 3 + direction));
                    for (size_t i = 0; i < pixels(); ++i) {
                        const uint32_t x = uint32_t(i % size_t(s.w)), y = uint32_t(i / size_t(s.w));
                        uint32_t& p = frame[i];
                        if (kind == TWO_LEVEL) p = (p >> 3 & 0x01010101u) * 255u;
                        if (kind == FEW) p &= 0x03030303u;
                        if (kind == FLAT) p = 0x9C7F3A11u;
                        if (kind == GRADE) p = ((x * 7 + y * 3) & 255) * 0x00010101u + ((y * 11 & 255) << 24);
                    }
                    input.assign(frame, frame + pixels());
                    const int32_t len = direction == 0 ? s.w : s.h, lines = direction == 0 ? s.h : s.w;
                    const auto place = [&](int32_t line, int32_t i) {
                        return direction == 0 ? size_t(line) * size_t(s.w) + size_t(i) : size_t(i) * size_t(s.w) + size_t(line);
                    };
                    std::vector<uint32_t> want = scratch0;
                    if (direction == 1)
                        for (int32_t y = 0; y < s.h; ++y)
                            for (int32_t x = 0; x < s.w; ++x)
                                want[size_t(y) * size_t(s.w) + size_t(x)] = input[size_t(s.h) * size_t(x) + size_t(y)];
                    const int32_t lo = n, hi = len - n - 2;
                    for (int32_t l = 0; l < lines; ++l)
                        for (int32_t i = lo; i <= hi; ++i) {
                            uint32_t out = 0;
                            for (int c = 0; c < 4; ++c) {
                                std::vector<uint32_t> v;
                                for (int32_t j = i - n; j <= i + n; ++j)
                                    v.push_back(j >= lo && j <= hi ? input[place(l, j)] >> (8 * c) & 255 : 0);
                                std::sort(v.begin(), v.end());
                                out |= v[size_t(n)] << (8 * c);
                            }
                            want[place(l, i)] = out;
                        }
                    if (direction == 0) pe_median_fill_cols(want.data(), 2 * n + 1);
                    else pe_median_fill_rows(want.data(), 2 * n + 1);
                    pe_median(frame_scratch[0], frame, n, direction);
                    expect_frames(frame_scratch[0], want, direction == 0 ? "median along rows" : "median down columns",
                                  n * 10 + kind);
                }
}
}  // namespace
