// The fixed sentences the plug-in shows or answers with, each written once; the viewer's message
// boxes, the command line and the tests all use these.
#pragma once

namespace mv::sentence {

// Loading and reloading.
inline constexpr char16_t CouldNotLoad[] = u"The file could not be loaded.";
inline constexpr char16_t CouldNotReload[] = u"The file could not be reloaded.";
inline constexpr char16_t CouldNotOpen[] = u"The file could not be opened.";
inline constexpr char16_t CouldNotRead[] = u"The file could not be read.";
inline constexpr char16_t SizeUnknown[] = u"The file size could not be determined.";
inline constexpr char16_t UnbalancedQuotes[] = u"The file could not be parsed (unbalanced quotes).";
inline constexpr char16_t NotJson[] = u"Not a valid JSON document";
inline constexpr char16_t NotXml[] = u"Not a valid XML document";

// Saving.
inline constexpr char16_t CouldNotSave[] = u"The file could not be saved.";

// A refused edit.
inline constexpr char16_t ReadOnly[] = u"READ ONLY";
inline constexpr char16_t InvalidNumber[] = u"INVALID NUMBER";

} // namespace mv::sentence
