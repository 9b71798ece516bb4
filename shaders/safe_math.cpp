/*
 * Works on raw text, comments included: each rule scans the whole source for its name and renames
 * just the hits that begin a name and lead to an opening bracket.
 */
#include "shaders/safe_math.h"

namespace zt::shaders {

namespace {

bool continuesName(unsigned char c) {
    // Bytes above 127 never continue a GLSL name, so they count as boundaries.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool isCall(const std::string& text, size_t afterName) {
    size_t i = afterName;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < text.size() && text[i] == '(';
}

}  // namespace

std::string rewriteCalls(std::string text, const std::string& name, const std::string& replacement) {
    size_t pos = text.find(name);
    while (pos != std::string::npos) {
        bool boundary = pos == 0 || !continuesName(static_cast<unsigned char>(text[pos - 1]));
        // Both tests are needed: the first keeps inversesqrt( out of the sqrt rule, the second
        // keeps log2( out of the log rule.
        if (boundary && isCall(text, pos + name.size())) {
            text.replace(pos, name.size(), replacement);
            pos = text.find(name, pos + replacement.size());
        } else {
            pos = text.find(name, pos + 1);
        }
    }
    return text;
}

std::string rewriteSafeMath(std::string text) {
    static const char* const kRules[][2] = {
        {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"}, {"pow", "fxPow"},
        {"atan", "fxAtan"},             {"log2", "fxLog2"},           {"log", "fxLog"},
    };
    // The replacements have a capital after fx, so neither a later rule nor a second run matches
    // inside them.
    for (const auto& rule : kRules) text = rewriteCalls(std::move(text), rule[0], rule[1]);
    return text;
}

}  // namespace zt::shaders
