// Load options read from the settings store.
#include "doc/load_settings.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "csv/csv_dialect.h"
#include "text/file_io.h"

namespace mv {

// Turns stored settings into the limits and option structs a load takes. Each call reads the store
// anew, so a changed setting shows up in the next struct built, while one built earlier keeps its
// values. The size limit falls back to the computed default when its text is empty, unparsable or
// negative; zero is accepted as a value.
int64_t loadSizeLimit() {
    const std::u16string text = getSetting(setting::MaxFileSize);
    int64_t value = 0;
    if (!text.empty() && parseSettingNumber(text, value) && value >= 0) {
        return value;
    }
    return defaultSizeLimit();
}

char16_t configuredDelimiter() {
    return delimiterFromSetting(getSetting(setting::DefaultColumnDelimiter));
}

uint32_t parseModeSetting() {
    return static_cast<uint32_t>(getSetting(setting::ParseMode));
}

CsvOptions csvOptionsFromSettings(char16_t delimiter, uint32_t commentsMode) {
    CsvOptions options;
    options.delimiter = delimiter;
    const std::u16string quote = getSetting(setting::QuoteChar);
    // Just the first UTF-16 unit of the setting counts; the empty check also keeps quote[0] from
    // yielding a null character as the quote.
    options.quoteChar = quote.empty() ? u'"' : quote[0];
    options.commentsMode = commentsMode;
    options.trimValues = getSetting(setting::TrimValues) != 0;
    options.maxColumnSamples = getSetting(setting::MaxColumnSamples);
    return options;
}

DecodeOptions decodeOptionsFromSettings(std::u16string forcedEncoding, bool readXmlDeclaration) {
    DecodeOptions options;
    options.forcedEncoding = std::move(forcedEncoding);
    options.ansiCodePage = static_cast<uint32_t>(getSetting(setting::AnsiCodePage));
    options.readXmlDeclaration = readXmlDeclaration;
    return options;
}

} // namespace mv
