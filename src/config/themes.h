// The five built-in colour themes, the choice of the active one and the resolved colour sets.
#pragma once

#include "config/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mv {

// The 20 colour slots of a theme row, in table order; each names its INI key.
enum class ThemeSlot : int {
    Text,
    Back,
    Back2,
    FilterText,
    FilterBack,
    HeaderText,
    HeaderBack,
    CurrentCellBack,
    SelectionText,
    SelectionBack,
    LineNumberText,
    LineNumberBack,
    Accent,
    SourceTag,
    SourceAttr,
    SourceString,
    SourceNumber,
    SourceKeyword,
    SourceComment,
    SourcePunct,
};
constexpr int ThemeSlotCount = 20;
constexpr int GridColorCount = 13;
constexpr int SourceColorCount = 13;

// The INI key of a slot ("text-color", ...); dark themes read it with "-dark" appended.
std::u16string_view themeSlotKey(ThemeSlot slot);

struct ThemeDef {
    std::u16string_view name;
    bool dark = false;
    std::array<ColorRef, ThemeSlotCount> colors{};

    ColorRef operator[](ThemeSlot slot) const { return colors[static_cast<size_t>(slot)]; }
};

// The grid colour set: slots Text to Accent of the active theme with their overrides, and
// whether that theme is dark.
struct GridColors {
    std::array<ColorRef, GridColorCount> colors{};
    bool dark = false;

    // Only the first 13 slots (Text to Accent) are part of the set; others answer 0.
    ColorRef operator[](ThemeSlot slot) const {
        const auto index = static_cast<size_t>(slot);
        return index < colors.size() ? colors[index] : 0;
    }
};

// Entries of the Source tab palette, in order.
enum class SourceColor : int {
    Text,
    Back,
    SelectionText,
    SelectionBack,
    LineNumberText,
    LineNumberBack,
    Tag,
    Attr,
    String,
    Number,
    Keyword,
    Comment,
    Punct,
};

struct SourcePalette {
    std::array<ColorRef, SourceColorCount> colors{};

    ColorRef operator[](SourceColor entry) const { return colors[static_cast<size_t>(entry)]; }
};

// Always 5: Light, Paper, Dark, Midnight, Solarized Dark, which is also the theme menu's order.
int themeCount();
// The row at `index`; any index outside 0..4 gives Light.
const ThemeDef& themeAt(int index);
// The row chosen by the settings `theme` and `dark-theme`.
const ThemeDef& activeTheme();
// The menu index of a theme name (any letter case); an empty or unknown name gives Dark's 2
// when `darkDefault` is set, else Light's 0.
int themeIndex(std::u16string_view name, bool darkDefault);
// The menu index of the theme the current settings choose.
int activeThemeIndex();
// One colour: the setting `key` (or `key` + "-dark" when `dark`), `defaultValue` when unset.
ColorRef colorSetting(bool dark, std::u16string_view key, ColorRef defaultValue);
GridColors gridColors();
SourcePalette sourcePalette(const GridColors& grid);
// What the theme menu writes for the row at `index`: `theme` = its name, `dark-theme` = 1 or 0.
void chooseTheme(int index);

} // namespace mv
