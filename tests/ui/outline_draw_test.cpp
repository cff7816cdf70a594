// The outline's drawn cells read back as pixels: guides, expander and marker of a row at depth 3
// at 96 and 144 DPI in a light and a dark theme, and the expander's hit box at both DPIs.
#include "linked_viewer.h"

#include "config/settings_store.h"
#include "table/tree_table_view.h"
#include "ui/columns.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/outline_draw.h"
#include "ui/theme.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"

#include <string>
#include <vector>

using namespace mv::uitest;

namespace {

// Every row open: <<root>>, a, b, c (depth 3, a branch), d (depth 4, a leaf).
const char* const kChain = "{\"a\":{\"b\":{\"c\":{\"d\":1}}}}";
constexpr int kDepth3Row = 3;

class OutlineDraw : public LinkedViewerTest {
protected:
    OutlineDraw() : LinkedViewerTest(L"draw.ini") {}
    mv::ViewerState& open() { return LinkedViewerTest::open(L"chain.json", kChain); }
    // As after a move to a monitor of this DPI.
    static void setDpi(mv::ViewerState& state, uint32_t dpi) {
        state.dpi = dpi;
        mv::createFonts(state);
        mv::updateRowHeight(state);
        mv::applyColumnWidths(state);
        mv::layoutViewer(state);
    }
};

// The grid as it paints itself into a bitmap of ours.
class GridPicture {
public:
    explicit GridPicture(HWND grid) {
        RECT client{};
        GetClientRect(grid, &client);
        HDC screen = GetDC(grid);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(grid, screen);
        previous_ = SelectObject(dc_, bitmap_);
        PrintWindow(grid, dc_, PW_CLIENTONLY);
    }
    ~GridPicture() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    GridPicture(const GridPicture&) = delete;
    GridPicture& operator=(const GridPicture&) = delete;
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

std::string hex(COLORREF color) {
    char text[16];
    snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(color));
    return text;
}

TEST_F(OutlineDraw, ARowAtDepthThreeInLightAndDarkAtTwoDpis) {
    for (const char* theme : {"Light", "Dark"}) {
        writeIni({std::string("theme=") + theme});
        mv::ViewerState& state = open();
        ASSERT_EQ(ListView_GetItemCount(state.grid), 5);
        for (const uint32_t dpi : {96u, 144u}) {
            SCOPED_TRACE(std::string(theme) + " at " + std::to_string(dpi));
            setDpi(state, dpi);
            const auto px = [dpi](int value) { return mv::scalePx(value, dpi); };
            RECT row{};
            ListView_GetItemRect(state.grid, kDepth3Row, &row, LVIR_BOUNDS);
            const COLORREF text = state.colors[mv::ThemeSlot::Text];
            const COLORREF back = state.colors[mv::ThemeSlot::Back2]; // an odd row, not selected
            const int x0 = row.left + px(2);
            const int mid = (row.top + row.bottom) / 2;
            const int boxLeft = x0 + (px(16) - px(10)) / 2 + px(16) * 3;
            const int boxTop = mid - px(10) / 2;
            const int markerLeft = x0 + px(16) * 4;
            if (dpi == 96) {
                EXPECT_EQ(boxLeft - x0, 51);
                EXPECT_EQ(markerLeft - x0, 64);
            }
            GridPicture picture(state.grid);
            // Three guides through the whole cell, and no fourth.
            for (int level = 0; level < 4; ++level) {
                const int x = x0 + px(16) * level + px(16) / 2;
                const COLORREF expected = level < 3 ? mv::blendColor(back, text, 56) : back;
                EXPECT_EQ(hex(picture.at(x, row.top + 1)), hex(expected)) << "guide " << level;
                if (level < 3) {
                    EXPECT_EQ(hex(picture.at(x, row.bottom - 1)), hex(expected)) << level;
                }
            }
            // The expander of an open branch: border, filled with the background, a minus.
            EXPECT_EQ(hex(picture.at(boxLeft, mid)), hex(mv::blendColor(back, text, 130)));
            EXPECT_EQ(hex(picture.at(boxLeft + 1, boxTop + 1)), hex(back));
            const int cx = boxLeft + px(10) / 2;
            const int cy = boxTop + px(10) / 2;
            const int reach = px(10) / 2 - px(2);
            EXPECT_EQ(hex(picture.at(cx - reach, cy)), hex(text));
            EXPECT_EQ(hex(picture.at(cx + reach, cy)), hex(text));
            EXPECT_EQ(hex(picture.at(cx, cy - reach)), hex(back)) << "no vertical stroke";
            // The square marker of an object, in the tag colour with its blended outline.
            const COLORREF tag = mv::kindColor(state, mv::OutlineKind::Object);
            const int radius = std::max(px(3), 2);
            EXPECT_EQ(hex(picture.at(markerLeft + radius, mid)), hex(tag));
            EXPECT_EQ(hex(picture.at(markerLeft, mid)), hex(mv::blendColor(tag, text, 60)));
            EXPECT_EQ(hex(picture.at(markerLeft + 1, mid - radius + 1)), hex(tag)) << "square";
        }
        // Under the mouse the expander takes the hover colours.
        state.hoverRow = kDepth3Row;
        InvalidateRect(state.grid, nullptr, FALSE);
        RECT row{};
        ListView_GetItemRect(state.grid, kDepth3Row, &row, LVIR_BOUNDS);
        const RECT box =
            mv::expanderBox(mv::OutlineMetrics(state.dpi), row.left, row.top, row.bottom, 3);
        const int mid = (box.top + box.bottom) / 2;
        const COLORREF back = state.colors[mv::ThemeSlot::Back2];
        GridPicture hovered(state.grid);
        EXPECT_EQ(hex(hovered.at(box.left, mid)),
                  hex(mv::blendColor(back, state.colors[mv::ThemeSlot::Text], 220)));
        EXPECT_EQ(hex(hovered.at(box.left + 1, box.top + 1)),
                  hex(mv::blendColor(back, state.colors[mv::ThemeSlot::Accent], 40)));
        DestroyWindow(viewer_);
    }
}

TEST_F(OutlineDraw, TheExpanderHitBoxAtBothDpis) {
    mv::ViewerState& state = open();
    for (const uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        setDpi(state, dpi);
        const int tolerance = mv::scalePx(2, dpi);
        RECT row{};
        ListView_GetItemRect(state.grid, kDepth3Row, &row, LVIR_BOUNDS);
        const mv::OutlineMetrics metrics(dpi);
        const RECT box = mv::expanderBox(metrics, row.left, row.top, row.bottom, 3);
        const int mid = (box.top + box.bottom) / 2;
        const int center = (box.left + box.right) / 2;
        const struct {
            POINT at;
            bool hit;
        } cases[] = {
            {{box.left - tolerance, mid}, true},
            {{box.left - tolerance - 1, mid}, false},
            {{box.right + tolerance - 1, mid}, true},
            {{box.right + tolerance, mid}, false},
            {{center, box.top - tolerance}, true},
            {{center, box.top - tolerance - 1}, false},
            {{center, box.bottom + tolerance - 1}, true},
            {{center, box.bottom + tolerance}, false},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(mv::hitExpander(state, kDepth3Row, c.at), c.hit)
                << c.at.x - box.left << "," << c.at.y - box.top;
        }
        // A leaf has no expander where a branch would have one.
        RECT leaf{};
        ListView_GetItemRect(state.grid, 4, &leaf, LVIR_BOUNDS);
        const RECT leafBox = mv::expanderBox(metrics, leaf.left, leaf.top, leaf.bottom, 4);
        EXPECT_FALSE(mv::hitExpander(state, 4, POINT{leafBox.left + 2, leafBox.top + 2}));

        // Clicks as the mouse gives them: on the edge of the tolerance the node closes, one
        // pixel further out the row is only selected.
        auto click = [&](int x, int y) {
            const LPARAM at = MAKELPARAM(x, y);
            PostMessageW(state.grid, WM_LBUTTONUP, 0, at);
            SendMessageW(state.grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
            pumpFor(20);
        };
        click(box.left - tolerance - 1, mid);
        EXPECT_EQ(ListView_GetItemCount(state.grid), 5);
        EXPECT_EQ(ListView_GetNextItem(state.grid, -1, LVNI_SELECTED), kDepth3Row);
        click(box.left - tolerance, mid);
        EXPECT_EQ(ListView_GetItemCount(state.grid), 4);
        EXPECT_EQ(ListView_GetNextItem(state.grid, -1, LVNI_SELECTED), kDepth3Row);
        click(box.right + tolerance - 1, mid);
        EXPECT_EQ(ListView_GetItemCount(state.grid), 5);
    }
}

} // namespace
