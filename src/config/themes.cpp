// The theme table and the resolution of colours through the settings.
#include "config/themes.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "platform/platform.h"

#include <string>

namespace mv {

namespace {

// Resolves the program's colours by laying the user's settings over a built-in table of themes.
// The settings pick a row, then each slot's key is looked up with the row's own colour as the
// fallback, under a "-dark" key when the theme is dark. The key array, the rows and ThemeSlot
// share one order, so one index serves all three and an entry moved in one must move in the
// others. The source palette takes its first six colours from an already resolved grid set and
// looks up the rest itself.
constexpr std::u16string_view slotKeys[ThemeSlotCount] = {
    u"text-color",
    u"back-color",
    u"back-color2",
    u"filter-text-color",
    u"filter-back-color",
    u"header-text-color",
    u"header-back-color",
    u"current-cell-back-color",
    u"selection-text-color",
    u"selection-back-color",
    u"line-number-text-color",
    u"line-number-back-color",
    u"accent-color",
    u"source-color-tag",
    u"source-color-attr",
    u"source-color-string",
    u"source-color-number",
    u"source-color-keyword",
    u"source-color-comment",
    u"source-color-punct",
};

// The current cell is drawn in the selection text: its background keeps at least 4.5:1
// contrast to it (WCAG), so Light takes the INI template's 10903622 and Paper a darker colour
// of its beige's hue.
const ThemeDef themes[5] = {
    {u"Light", false, {1973790,  16777215, 16381942, 1973790,  16381942, 1973790,  15131360,
                       10903622, 16777215, 10377728, 8421504,  15987184, 13924352, 2629270,
                       10511360, 3616040,  4615700,  10501240, 5930330,  7893870}},
    {u"Paper", false, {3161670, 15661309, 14872822, 3161670, 14872822, 2634812, 13492457,
                       3302006, 15661309, 1989260,  7900310, 14478579, 1469104, 1326240,
                       9857310, 3161670,  1669215,  7220640, 8556940,  7570060}},
    {u"Dark", true, {13948116, 1973790,  2499877,  15132390, 3157293, 15461355, 3157293,
                     8542259,  16777215, 7884582,  8750469,  2499877, 16761420, 11197660,
                     16702620, 7901646,  11062965, 12617413, 5609834, 9868950}},
    {u"Midnight", true, {15788258, 2758415,  3546902,  15788258, 3877150, 15788258, 3877150,
                         15426341, 16777215, 14175773, 9139300,  3546902, 16301368, 16569213,
                         16559088, 7650045,  11333510, 16627140, 9139300, 12100500}},
    {u"Solarized Dark", true, {10592659, 3549952,  4339207, 14018798, 4339207, 14018798, 4339207,
                               7234602,  14939901, 9858591, 7695960,  4339207, 35253,    35253,
                               13803558, 10592659, 39301,   8533715,  8616805, 8616805}},
};

// Positions in `themes`, used when a name or an index matches no row; reordering the rows means
// changing these too.
constexpr int LightIndex = 0;
constexpr int DarkIndex = 2;

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (platform::lowerChar(a[i]) != platform::lowerChar(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string_view themeSlotKey(ThemeSlot slot) {
    // Going back to int lets the range check catch a value cast from a number outside the enum,
    // which then gives an empty key.
    const auto index = static_cast<int>(slot);
    return index >= 0 && index < ThemeSlotCount ? slotKeys[index] : std::u16string_view();
}

int themeCount() {
    // Must equal the size of `themes`: the name search and the range check in themeAt index the
    // table on the strength of this number.
    return 5;
}

const ThemeDef& themeAt(int index) {
    return index >= 0 && index < themeCount() ? themes[index] : themes[LightIndex];
}

int themeIndex(std::u16string_view name, bool darkDefault) {
    if (!name.empty()) {
        for (int i = 0; i < themeCount(); ++i) {
            if (equalsNoCase(name, themes[i].name)) {
                return i;
            }
        }
    }
    // A misspelt name still respects the dark flag: "Pape" with the flag set gives 2, without it
    // 0.
    return darkDefault ? DarkIndex : LightIndex;
}

int activeThemeIndex() {
    // The flag counts only when the name matches no row: `theme` "Paper" with `dark-theme` 1 still
    // gives row 1, a light theme.
    const bool darkDefault = getSetting(setting::DarkTheme) != 0;
    const std::u16string name = getSetting(setting::Theme);
    return themeIndex(name, darkDefault);
}

const ThemeDef& activeTheme() {
    // No range check is needed, as themeIndex returns nothing outside 0..4.
    return themes[activeThemeIndex()];
}

ColorRef colorSetting(bool dark, std::u16string_view key, ColorRef defaultValue) {
    std::u16string fullKey(key);
    if (dark) {
        fullKey += u"-dark";
    }
    // The store reads signed 32-bit numbers, so the default goes in as int32_t and the result is
    // cast back to a colour.
    return static_cast<ColorRef>(getSettingInt(fullKey, static_cast<int32_t>(defaultValue)));
}

GridColors gridColors() {
    const ThemeDef& theme = activeTheme();
    GridColors grid;
    for (int i = 0; i < GridColorCount; ++i) {
        grid.colors[i] = colorSetting(theme.dark, slotKeys[i], theme.colors[i]);
    }
    // Kept with the colours so that sourcePalette reads its keys with the same "-dark" choice.
    grid.dark = theme.dark;
    return grid;
}

SourcePalette sourcePalette(const GridColors& grid) {
    SourcePalette palette;
    palette.colors[0] = grid[ThemeSlot::Text];
    palette.colors[1] = grid[ThemeSlot::Back];
    palette.colors[2] = grid[ThemeSlot::SelectionText];
    palette.colors[3] = grid[ThemeSlot::SelectionBack];
    palette.colors[4] = grid[ThemeSlot::LineNumberText];
    palette.colors[5] = grid[ThemeSlot::LineNumberBack];
    // The defaults come from the theme active now, while the key suffix follows grid.dark, so
    // `grid` should have been resolved under the same settings.
    const ThemeDef& theme = activeTheme();
    const int firstSource = static_cast<int>(ThemeSlot::SourceTag);
    // SourceTag is slot 13, so the loop runs 20 - 13 = 7 times: slot 13 fills entry 6 (Tag) and
    // slot 19 entry 12 (Punct). This holds only while ThemeSlot and SourceColor list these seven
    // in the same order.
    for (int i = 0; i < ThemeSlotCount - firstSource; ++i) {
        const int slot = firstSource + i;
        palette.colors[6 + i] = colorSetting(grid.dark, slotKeys[slot], theme.colors[slot]);
    }
    return palette;
}

void chooseTheme(int index) {
    const ThemeDef& theme = themeAt(index);
    setSettingString(u"theme", theme.name);
    // Written along with the name so that the flag agrees with the chosen row.
    setSettingInt(u"dark-theme", theme.dark ? 1 : 0);
}

} // namespace mv
