// The data files of compiler/, compiled in by embed_text.cmake.
#pragma once

namespace quarn {

const char* EmbeddedKeywords();
const char* EmbeddedConstants();
const char* EmbeddedErrorCodes();
const char* EmbeddedKeywordExamples();
const char* EmbeddedProvidedFunctions();
const char* EmbeddedLanguageTemplate();

}  // namespace quarn
