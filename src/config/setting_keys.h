// The plug-in's settings: every key with the value the code falls back to when the key is
// absent or not valid. The colour keys belong to the themes (config/themes.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {
namespace setting {

// A text's `templateShows` is what the INI template shows as its default when that is not the
// fall-back itself (the name a blank stands for).
struct Int {
    std::u16string_view key;
    int32_t fallback;
    bool blankInTemplate = false; // the template leaves the value blank: the machine decides
};
struct Text {
    std::u16string_view key;
    std::u16string_view fallback;
    std::u16string_view templateShows = {};
};

// ---- files and parsing
inline constexpr Text MaxFileSize{u"max-file-size", u""};
inline constexpr Text DefaultColumnDelimiter{u"default-column-delimiter", u""};
inline constexpr Text QuoteChar{u"quote-char", u"\""};
inline constexpr Int AnsiCodePage{u"ansi-codepage", 0, true};
inline constexpr Int SkipComments{u"skip-comments", 0};
inline constexpr Int TrimValues{u"trim-values", 1};
inline constexpr Int HeaderRow{u"header-row", 1};
inline constexpr Int ParseMode{u"parse-mode", 0};
inline constexpr Text MissingAttributeValue{u"missing-attribute-value", u"N/A"};
inline constexpr Int SkipAttributesScan{u"skip-attributes-scan", 0};
// The host's detect string falls back to the built-in one, which the template leaves blank.
inline constexpr Text DetectString{u"detect-string", u""};

// ---- view
inline constexpr Text Font{u"font", u"Segoe UI"};
inline constexpr Int FontSize{u"font-size", 16};
inline constexpr Int FontWeight{u"font-weight", 0};
inline constexpr Text SourceFont{u"source-font", u"Consolas"};
inline constexpr Int SourceTabWidth{u"source-tab-width", 4};
inline constexpr Int SourceViewLimit{u"source-view-limit", 16000000};
inline constexpr Int FilterRow{u"filter-row", 1};
inline constexpr Int ValuePane{u"value-pane", 1};
inline constexpr Int FilterAlign{u"filter-align", 0};
inline constexpr Text FilterHint{u"filter-hint", u"Filter"};
inline constexpr Int FilterCaseSensitive{u"filter-case-sensitive", 0};
inline constexpr Int ShowLineNumbers{u"show-line-numbers", 0};
inline constexpr Int DecimalAlign{u"decimal-align", 1};
inline constexpr Int DisableGridLines{u"disable-grid-lines", 0};
inline constexpr Int MaxColumnWidth{u"max-column-width", 300};
inline constexpr Int MaxColumnSamples{u"max-column-samples", 1000};
inline constexpr Int TreeOutline{u"tree-outline", 1};
inline constexpr Int TreeWidth{u"tree-width", 250};
inline constexpr Int OutlineExpandMax{u"outline-expand-max", 120};
inline constexpr Text DefaultTab{u"default-tab", u"data"};
inline constexpr Text StartMode{u"start-mode", u"default"};

// ---- keys and clipboard
inline constexpr Text ColumnDelimiter{u"column-delimiter", u"\\t"};
inline constexpr Int CopyColumn{u"copy-column", 0};
inline constexpr Int DisableNumKeys{u"disable-num-keys", 0};
inline constexpr Int DisableNpKeys{u"disable-np-keys", 0};
inline constexpr Int ExitByQ{u"exit-by-q", 0};

// ---- theme
// No theme named: `dark-theme` picks Light or Dark.
inline constexpr Text Theme{u"theme", u"", u"Light"};
inline constexpr Int DarkTheme{u"dark-theme", 0};

// Every key above with the default as the template writes it, in template order.
struct Default {
    std::u16string_view key;
    std::u16string shown;
};
std::vector<Default> allDefaults();

} // namespace setting

int32_t getSetting(const setting::Int& setting);
std::u16string getSetting(const setting::Text& setting);

} // namespace mv
