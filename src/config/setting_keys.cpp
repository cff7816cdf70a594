// Reading a setting through its key's fall-back, and the list of every key.
#include "config/setting_keys.h"

#include "config/settings_store.h"
#include "text/plain_text.h"

namespace mv {
namespace setting {
namespace {

// Turns the setting constants into two things: the defaults as the template shows them, and typed
// reads from the settings store. Both start from the same key and fall-back, but the shown text
// can differ from the value used. A code page fall-back of 0 is shown as blank, and an unnamed
// theme is shown as Light.
Default shown(const Int& s) {
    return {s.key, s.blankInTemplate ? std::u16string() : decimalText(s.fallback)};
}

Default shown(const Text& s) {
    return {s.key, std::u16string(s.templateShows.empty() ? s.fallback : s.templateShows)};
}

} // namespace

std::vector<Default> allDefaults() {
    // The list is kept by hand in template order, so a new setting has to be entered here as well
    // as in the header and the template.
    return {shown(MaxFileSize),
            shown(DefaultColumnDelimiter),
            shown(QuoteChar),
            shown(AnsiCodePage),
            shown(SkipComments),
            shown(TrimValues),
            shown(HeaderRow),
            shown(ParseMode),
            shown(MissingAttributeValue),
            shown(SkipAttributesScan),
            shown(DetectString),
            shown(Font),
            shown(FontSize),
            shown(FontWeight),
            shown(SourceFont),
            shown(SourceTabWidth),
            shown(SourceViewLimit),
            shown(FilterRow),
            shown(ValuePane),
            shown(FilterAlign),
            shown(FilterHint),
            shown(FilterCaseSensitive),
            shown(ShowLineNumbers),
            shown(DecimalAlign),
            shown(DisableGridLines),
            shown(MaxColumnWidth),
            shown(MaxColumnSamples),
            shown(TreeOutline),
            shown(TreeWidth),
            shown(OutlineExpandMax),
            shown(DefaultTab),
            shown(StartMode),
            shown(ColumnDelimiter),
            shown(CopyColumn),
            shown(DisableNumKeys),
            shown(DisableNpKeys),
            shown(ExitByQ),
            shown(Theme),
            shown(DarkTheme)};
}

} // namespace setting

int32_t getSetting(const setting::Int& setting) {
    // The fall-back also covers a value that is blank or not a number.
    return getSettingInt(setting.key, setting.fallback);
}

std::u16string getSetting(const setting::Text& setting) {
    // The fall-back applies only when the key is absent. A blank filter-hint line gives an empty
    // hint, not "Filter". For the theme the result is the empty fall-back, never the "Light" shown
    // in the template.
    return getSettingString(setting.key, setting.fallback);
}

} // namespace mv
