// The UTF-8 helpers used by the command line.
#include "platform/platform.h"

#include <gtest/gtest.h>

using mv::platform::fromUtf8;
using mv::platform::toUtf8;

TEST(Utf8Helpers, RoundTripsAllPlanes) {
    // The first four characters take one, two, three and four UTF-8 bytes in turn, and the fourth
    // is a surrogate pair in UTF-16.
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(u"\u00e9"), "\xC3\xA9");
}

TEST(Utf8Helpers, BrokenInputBecomesReplacement) {
    EXPECT_EQ(fromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(fromUtf8("\x80z"), u"\uFFFDz");
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
