// Themes: the table, the choice of the active theme, colour overrides and the two colour sets.
#include "config/color.h"
#include "config/settings_store.h"
#include "config/themes.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace mv {
namespace {

// Empties the settings store around each test, because settings are shared by the whole process
// and would leak from one test into the next. The tests write settings and then read the result
// through the chain the views use: the theme name and dark flag select a row of the table,
// gridColors lays the user's colour keys over that row, and sourcePalette builds the Source
// colours on top of the grid's. A value left behind at any of these stages would change later
// results.
class ThemesTest : public ::testing::Test {
protected:
    void SetUp() override { detail::resetSettingsStore(); }
    void TearDown() override { detail::resetSettingsStore(); }
};

// Each channel is a + (b - a) * t / 255 in integers. For t = 51 red goes from 10 to 110 by 100 *
// 51 / 255 = 20 and gives 30, while green drops by the same 20 from 200 to 180.
TEST(BlendColorTest, MixesEachChannelTruncatingTowardZero) {
    struct Case {
        ColorRef a, b;
        int t;
        ColorRef expected;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0, 0x000000},
        {0x000000, 0xFFFFFF, 255, 0xFFFFFF},
        {0x000000, 0xFFFFFF, 128, 0x808080},
        // 255 + (0 - 255) * 128 / 255 = 255 - 128 = 127: the division truncates toward zero.
        {0xFFFFFF, 0x000000, 128, 0x7F7F7F},
        // Channels move independently: red up, green down, blue unchanged.
        {rgbColor(10, 200, 50), rgbColor(110, 100, 50), 51, rgbColor(30, 180, 50)},
        // t out of range is pinned, never spilling into a neighbouring channel.
        {0x000000, 0x0000FF, 1000, 0x0000FF},
        {0x0000FF, 0x000000, -5, 0x0000FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blendColor(c.a, c.b, c.t), c.expected)
            << std::hex << c.a << " " << c.b << " " << std::dec << c.t;
    }
}

TEST_F(ThemesTest, TableHasFiveRowsInMenuOrder) {
    ASSERT_EQ(themeCount(), 5);
    // The order is part of the contract: themeIndex, themeAt and chooseTheme all work with these
    // positions, and the tests below use 2 for Dark and 4 for Solarized Dark.
    const char16_t* names[] = {u"Light", u"Paper", u"Dark", u"Midnight", u"Solarized Dark"};
    const bool dark[] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(themeAt(i).name, names[i]);
        EXPECT_EQ(themeAt(i).dark, dark[i]);
    }
    // An index outside the table falls back to the first row.
    EXPECT_EQ(themeAt(5).name, u"Light");
    EXPECT_EQ(themeAt(-1).name, u"Light");
    // Spot checks of the first, the last and a middle slot of every row.
    EXPECT_EQ(themeAt(0)[ThemeSlot::Text], 1973790u);
    EXPECT_EQ(themeAt(1)[ThemeSlot::SourcePunct], 7570060u);
    EXPECT_EQ(themeAt(2)[ThemeSlot::CurrentCellBack], 8542259u);
    EXPECT_EQ(themeAt(3)[ThemeSlot::Accent], 16301368u);
    EXPECT_EQ(themeAt(4)[ThemeSlot::SourceNumber], 39301u);
    // These keys are the setting names under which a user's override is looked up, so they are
    // pinned as literals.
    EXPECT_EQ(themeSlotKey(ThemeSlot::Back2), u"back-color2");
    EXPECT_EQ(themeSlotKey(ThemeSlot::SourcePunct), u"source-color-punct");
}

// WCAG 2 relative luminance and contrast ratio of two colours.
double luminance(ColorRef color) {
    // Undoes the sRGB curve, since the weights below apply to linear light.
    auto channel = [](unsigned value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // A ColorRef keeps red in its lowest byte and blue in its third, the reverse of the usual
    // RRGGBB notation.
    return 0.2126 * channel(color & 0xFF) + 0.7152 * channel((color >> 8) & 0xFF) +
           0.0722 * channel((color >> 16) & 0xFF);
}

// The lighter colour goes on top, so the order of the arguments does not matter and the result
// lies between 1 and 21.
double contrast(ColorRef a, ColorRef b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text a cell or a header shows stays readable in every theme, as the theme resolves.
TEST_F(ThemesTest, CellTextsHaveAtLeastAaContrastInEveryTheme) {
    // Checks the helper itself first: white over black is (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrast(0x000000, 0xFFFFFF), 21.0, 1e-9);
    struct Pair {
        ThemeSlot text;
        ThemeSlot back;
    };
    const Pair pairs[] = {
        {ThemeSlot::Text, ThemeSlot::Back},
        {ThemeSlot::Text, ThemeSlot::Back2},
        {ThemeSlot::SelectionText, ThemeSlot::SelectionBack},
        {ThemeSlot::SelectionText, ThemeSlot::CurrentCellBack},
        {ThemeSlot::HeaderText, ThemeSlot::HeaderBack},
    };
    for (int index = 0; index < themeCount(); ++index) {
        const ThemeDef& theme = themeAt(index);
        // The theme is selected through the setting and read back with gridColors, so the colours
        // tested are the resolved ones and not just the rows of the table.
        setSettingString(u"theme", theme.name);
        const GridColors colors = gridColors();
        for (const Pair& pair : pairs) {
            // 4.5 is the AA minimum for text of normal size. The names in the message are narrowed
            // character by character, which works because they are plain ASCII.
            EXPECT_GE(contrast(colors[pair.text], colors[pair.back]), 4.5)
                << std::string(theme.name.begin(), theme.name.end()) << " "
                << std::string(themeSlotKey(pair.text).begin(), themeSlotKey(pair.text).end())
                << " on "
                << std::string(themeSlotKey(pair.back).begin(), themeSlotKey(pair.back).end());
        }
    }
}

TEST_F(ThemesTest, ThemeIndexByNameAndDarkDefault) {
    struct Case {
        const char16_t* name;
        bool darkDefault;
        int expected;
    };
    // Case is ignored but the name must match whole, so "Solarized" finds nothing. An empty or
    // unknown name leaves the choice to the dark flag: 2 for Dark, 0 for Light.
    const Case cases[] = {
        {u"", false, 0},         {u"", true, 2},         {u"Paper", true, 1},
        {u"midnight", false, 3}, {u"MIDNIGHT", true, 3}, {u"solarized dark", false, 4},
        {u"Sepia", false, 0},    {u"Sepia", true, 2},    {u"Solarized", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(themeIndex(c.name, c.darkDefault), c.expected) << test::u8(c.name);
    }
}

TEST_F(ThemesTest, NoSettingsGiveLight) {
    EXPECT_EQ(activeTheme().name, u"Light");
    const GridColors grid = gridColors();
    EXPECT_FALSE(grid.dark);
    EXPECT_EQ(grid[ThemeSlot::Text], 1973790u);
    // With an empty store no slot may differ from the table, not just the one checked above.
    for (int i = 0; i < GridColorCount; ++i) {
        EXPECT_EQ(grid.colors[i], themeAt(0).colors[i]) << i;
    }
}

TEST_F(ThemesTest, DarkThemesReadOnlyTheDarkKeys) {
    // Without a theme name this flag alone selects Dark. The plain key set next must then have no
    // effect; only the key ending in "-dark" does.
    setSettingInt(u"dark-theme", 1);
    setSettingInt(u"text-color", 255);
    EXPECT_EQ(activeTheme().name, u"Dark");
    EXPECT_EQ(gridColors()[ThemeSlot::Text], 13948116u);
    setSettingInt(u"text-color-dark", 255);
    const GridColors grid = gridColors();
    EXPECT_TRUE(grid.dark);
    EXPECT_EQ(grid[ThemeSlot::Text], 255u);
}

TEST_F(ThemesTest, LightThemesReadOnlyThePlainKeys) {
    // The mirror case: a light theme ignores the "-dark" key and keeps its white background.
    setSettingInt(u"back-color-dark", 255);
    EXPECT_EQ(gridColors()[ThemeSlot::Back], 16777215u);
    setSettingInt(u"back-color", 255);
    EXPECT_EQ(gridColors()[ThemeSlot::Back], 255u);
}

TEST_F(ThemesTest, NamedThemeWinsOverDarkFlag) {
    setSettingString(u"theme", u"mIdNiGhT");
    setSettingInt(u"dark-theme", 0);
    EXPECT_EQ(activeTheme().name, u"Midnight");
    // Which set of keys is read follows the theme in use, not the dark-theme setting: Midnight is
    // dark, so its override counts although the flag is 0.
    setSettingInt(u"accent-color-dark", 42);
    EXPECT_EQ(gridColors()[ThemeSlot::Accent], 42u);

    // An unknown name is treated as if none were set, and the flag decides again.
    setSettingString(u"theme", u"Sepia");
    EXPECT_EQ(activeTheme().name, u"Light");
    setSettingInt(u"dark-theme", 1);
    EXPECT_EQ(activeTheme().name, u"Dark");
    EXPECT_EQ(activeThemeIndex(), 2);
}

TEST_F(ThemesTest, ColorKeyThatIsNotANumberFallsBack) {
    setSettingString(u"text-color", u"red");
    EXPECT_EQ(colorSetting(false, u"text-color", 7), 7u);
    // A number stored as text is accepted; text that is no number gives the fallback.
    setSettingString(u"text-color", u"123");
    EXPECT_EQ(colorSetting(false, u"text-color", 7), 123u);
    // Asking for the dark variant looks for "text-color-dark", which is not set, so the plain 123
    // does not show through.
    EXPECT_EQ(colorSetting(true, u"text-color", 7), 7u);
}

TEST_F(ThemesTest, SourcePaletteTakesGridColoursAndSourceSlots) {
    setSettingString(u"theme", u"Solarized Dark");
    // This override reaches the Source palette by way of the grid colours, so both views show the
    // same selection.
    setSettingInt(u"selection-back-color-dark", 1234);
    setSettingInt(u"source-color-tag-dark", 99);
    setSettingInt(u"source-color-attr", 77); // a plain key: ignored by a dark theme
    const GridColors grid = gridColors();
    const SourcePalette palette = sourcePalette(grid);
    const ThemeDef& theme = themeAt(4);
    EXPECT_EQ(palette[SourceColor::Text], theme[ThemeSlot::Text]);
    EXPECT_EQ(palette[SourceColor::Back], theme[ThemeSlot::Back]);
    EXPECT_EQ(palette[SourceColor::SelectionText], theme[ThemeSlot::SelectionText]);
    EXPECT_EQ(palette[SourceColor::SelectionBack], 1234u);
    EXPECT_EQ(palette[SourceColor::LineNumberText], theme[ThemeSlot::LineNumberText]);
    EXPECT_EQ(palette[SourceColor::LineNumberBack], theme[ThemeSlot::LineNumberBack]);
    EXPECT_EQ(palette[SourceColor::Tag], 99u);
    EXPECT_EQ(palette[SourceColor::Attr], theme[ThemeSlot::SourceAttr]);
    EXPECT_EQ(palette[SourceColor::Punct], theme[ThemeSlot::SourcePunct]);
}

TEST_F(ThemesTest, ChoosingAThemeWritesItToTheIniFile) {
    test::TempDir dir;
    const std::u16string ini = dir.file(u"mirovel.ini");
    // The path has to be set before a theme is chosen, so that the choice is written to the
    // temporary file.
    setPluginIniPath(ini);
    // Stores the name and the matching dark flag together: 0 for Paper, 1 for Solarized Dark.
    chooseTheme(1);
    std::string bytes;
    // Reads the file itself, which proves that the choice was saved at once and not merely kept in
    // the store.
    ASSERT_TRUE(test::readBytes(ini, bytes));
    EXPECT_NE(bytes.find("theme=Paper"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("dark-theme=0"), std::string::npos) << bytes;
    EXPECT_EQ(activeThemeIndex(), 1);
    chooseTheme(4);
    EXPECT_EQ(getSettingString(u"theme", u""), u"Solarized Dark");
    EXPECT_EQ(getSettingInt(u"dark-theme", 0), 1);
}

} // namespace
} // namespace mv
