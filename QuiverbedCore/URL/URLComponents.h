// The components of a URL, taken apart by RFC 3986 syntax.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quiverbed {

// Every component is kept exactly as written: percent-escapes are not decoded, nothing is case-folded, and
// the delimiters (":", "//", "@", "?", "#") are not part of the components.
struct URLComponents {
    std::string scheme;  // empty when the text has no scheme (a relative reference)
    // Both absent without an "@" in the authority; password absent when the user information has no ":".
    std::optional<std::string> user;
    std::optional<std::string> password;
    // Absent without an authority ("mailto:a@b"); present and empty for "https:///x".
    // An IP literal keeps its brackets ("[2001:db8::1]"), so host + ":" + port gives back the authority.
    std::optional<std::string> host;
    std::optional<std::string> port;  // present and empty for "http://a:/"
    std::string path;
    std::optional<std::string> query;     // present and empty for "a?"
    std::optional<std::string> fragment;  // present and empty for "a#"

    bool operator==(const URLComponents&) const = default;
};

// Absent when the text is not an RFC 3986 URI reference. Before checking, the text is prepared the way a
// browser-like client would send it (see percentEncodeURLText), so spaces and non-ASCII letters do not
// make a URL unreadable; the components still come from the text as written.
std::optional<URLComponents> parseURLComponents(std::string_view url);

// parseURLComponents for a text already prepared by percentEncodeURLText, which is not prepared a second time.
std::optional<URLComponents> parsePreparedURLComponents(std::string_view preparedURL);

// The inverse of parseURLComponents: the components put back together with their delimiters.
std::string composeURL(const URLComponents& components);

// Percent-encodes what RFC 3986 does not allow in a URI reference, leaving the structure alone:
// controls, space, DEL and every byte >= 0x80 (UTF-8 stays byte by byte), `"` `<` `>` `\` `^` `` ` ``
// `{` `|` `}`, a "%" not followed by two hex digits, "[" and "]" everywhere but the host (where only an
// IP literal may use them), an "@" in the user information other than the one ending it, and a "#" inside
// the fragment. Escapes use upper-case hex; valid escapes already present are kept as they are.
std::string percentEncodeURLText(std::string_view text);

// True for the bytes percentEncodeURLText escapes wherever they stand in a path or a query: controls, space,
// DEL, every byte >= 0x80, `"` `<` `>` `\` `^` `` ` `` `{` `|` `}`, "[" and "]". A "%" is not among them:
// it is escaped only when it starts no valid escape.
bool isEscapedInURLPath(unsigned char c);

}  // namespace quiverbed
