#include "QuiverbedCore/URL/URLComponents.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>

#include "QuiverbedCore/URL/PercentEscapes.h"

namespace quiverbed {

namespace {

// The five parts of RFC 3986 appendix B, as views into the text. The split only looks at the delimiters, so
// it is the same before and after percentEncodeURLText, which never escapes a delimiter that it relies on.
struct Parts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

Parts splitParts(std::string_view text) {
    Parts parts;
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (auto question = text.find('?'); question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (auto delimiter = text.find_first_of(":/"); delimiter != std::string_view::npos && delimiter > 0 &&
                                                    text[delimiter] == ':') {
        parts.scheme = text.substr(0, delimiter);
        text.remove_prefix(delimiter + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        auto slash = text.find('/');
        parts.authority = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = text;
    return parts;
}

struct AuthorityParts {
    std::optional<std::string_view> userInfo;
    std::string_view host;
    std::optional<std::string_view> port;
};

// Only meaningful for an authority that passed validation; for anything else the split just has to be safe.
AuthorityParts splitAuthority(std::string_view authority) {
    AuthorityParts parts;
    // The last "@" ends the user information: earlier ones are escaped before validation.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.userInfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = authority.size();
    if (authority.starts_with('[')) {
        if (auto close = authority.find(']'); close != std::string_view::npos) hostEnd = close + 1;
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    parts.host = authority.substr(0, hostEnd);
    if (hostEnd < authority.size() && authority[hostEnd] == ':') parts.port = authority.substr(hostEnd + 1);
    return parts;
}

constexpr bool isForbiddenEverywhere(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return true;
        default:
            return false;
    }
}

// Brackets delimit an IP literal in the host and mean nothing in a path or query.
constexpr std::string_view kPathAndQueryAlsoEscaped = "[]";

// The bytes a part escapes: those forbidden everywhere plus the delimiters that mean nothing inside it. A "%"
// is marked too, since whether it is escaped depends on what follows it.
struct EscapeTable {
    std::array<bool, 256> escapes{};

    constexpr explicit EscapeTable(std::string_view alsoEscaped) {
        for (unsigned c = 0; c < 256; ++c) escapes[c] = isForbiddenEverywhere(static_cast<unsigned char>(c));
        for (char c : alsoEscaped) escapes[static_cast<unsigned char>(c)] = true;
        escapes['%'] = true;
    }
};

constexpr EscapeTable kSchemeOrHostEscapes{""};
constexpr EscapeTable kUserInfoEscapes{"[]@"};
constexpr EscapeTable kPathAndQueryEscapes{kPathAndQueryAlsoEscaped};
constexpr EscapeTable kFragmentEscapes{"[]#"};

// Most parts need no escape at all, so the bytes between escapes are appended a run at a time.
void appendEncoded(std::string& out, std::string_view part, const EscapeTable& table) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (!table.escapes[c] || (c == '%' && percentEscapedByte(part, i) >= 0)) continue;
        out.append(part.substr(runStart, i - runStart));
        appendPercentEscape(out, c);
        runStart = i + 1;
    }
    out.append(part.substr(runStart));
}

// RFC 3986 character classes.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

// Every byte is unreserved, a sub-delimiter, one of `alsoAllowed` or the start of a valid escape.
bool consistsOf(std::string_view part, std::string_view alsoAllowed) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (isUnreserved(c) || isSubDelimiter(c) || alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            continue;
        }
        if (percentEscapedByte(part, i) < 0) return false;
        i += 2;
    }
    return true;
}

bool isScheme(std::string_view scheme) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (scheme.empty() || !isLetter(scheme.front())) return false;
    return std::all_of(scheme.begin(), scheme.end(), [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// A non-empty host of letters, digits, "-", ".", "_" and "~", and an optional non-empty port of digits.
bool isPlainAuthority(std::string_view authority) {
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
            return isUnreserved(static_cast<unsigned char>(c));
        })) {
        return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view port = authority.substr(colon + 1);
    return !port.empty() && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The shapes pages mostly write, read straight off the grammar: true only for texts that are certainly URI
// references. User information, IP literals, empty hosts and ports are left to the full parser.
bool isPlainURIReference(std::string_view text) {
    const Parts parts = splitParts(text);
    if (parts.scheme && !isScheme(*parts.scheme)) return false;
    if (parts.authority && !isPlainAuthority(*parts.authority)) return false;
    // A relative path's first segment has no ":", or it would read as a scheme.
    if (!parts.scheme && !parts.authority && parts.path.substr(0, parts.path.find('/')).find(':') != std::string_view::npos) {
        return false;
    }
    return consistsOf(parts.path, ":@/") && (!parts.query || consistsOf(*parts.query, ":@/?")) &&
           (!parts.fragment || consistsOf(*parts.fragment, ":@/?"));
}

bool isURIReference(std::string_view text) {
    if (isPlainURIReference(text)) return true;
    if (text.data() == nullptr) text = "";  // uriparser refuses null pointers, even for an empty range
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) != URI_SUCCESS) {
        return false;  // uriparser frees its partial result itself on failure
    }
    uriFreeUriMembersA(&uri);
    return true;
}

// The split of a text known to be a URI reference once prepared.
URLComponents componentsOf(std::string_view url) {
    Parts parts = splitParts(url);
    URLComponents components;
    if (parts.scheme) components.scheme = *parts.scheme;
    if (parts.authority) {
        AuthorityParts authority = splitAuthority(*parts.authority);
        if (authority.userInfo) {
            auto colon = authority.userInfo->find(':');
            components.user = std::string(authority.userInfo->substr(0, colon));
            if (colon != std::string_view::npos) components.password = std::string(authority.userInfo->substr(colon + 1));
        }
        components.host = std::string(authority.host);
        if (authority.port) components.port = std::string(*authority.port);
    }
    components.path = parts.path;
    if (parts.query) components.query = std::string(*parts.query);
    if (parts.fragment) components.fragment = std::string(*parts.fragment);
    return components;
}

}  // namespace

std::string percentEncodeURLText(std::string_view text) {
    Parts parts = splitParts(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    if (parts.scheme) {
        appendEncoded(out, *parts.scheme, kSchemeOrHostEscapes);
        out.push_back(':');
    }
    if (parts.authority) {
        out += "//";
        AuthorityParts authority = splitAuthority(*parts.authority);
        if (authority.userInfo) {
            appendEncoded(out, *authority.userInfo, kUserInfoEscapes);
            out.push_back('@');
        }
        // Brackets stay in the host and port so that only a well-formed IP literal gets through.
        auto hostAndPort = parts.authority->substr(authority.userInfo ? authority.userInfo->size() + 1 : 0);
        appendEncoded(out, hostAndPort, kSchemeOrHostEscapes);
    }
    appendEncoded(out, parts.path, kPathAndQueryEscapes);
    if (parts.query) {
        out.push_back('?');
        appendEncoded(out, *parts.query, kPathAndQueryEscapes);
    }
    if (parts.fragment) {
        out.push_back('#');
        appendEncoded(out, *parts.fragment, kFragmentEscapes);
    }
    return out;
}

bool isEscapedInURLPath(unsigned char c) {
    return isForbiddenEverywhere(c) || kPathAndQueryAlsoEscaped.find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<URLComponents> parseURLComponents(std::string_view url) {
    if (!isURIReference(percentEncodeURLText(url))) return std::nullopt;
    return componentsOf(url);
}

std::optional<URLComponents> parsePreparedURLComponents(std::string_view preparedURL) {
    if (!isURIReference(preparedURL)) return std::nullopt;
    return componentsOf(preparedURL);
}

std::string composeURL(const URLComponents& components) {
    const auto size = [](const std::optional<std::string>& part) { return part ? part->size() + 1 : 0; };
    std::string out;
    out.reserve(components.scheme.size() + 3 + size(components.user) + size(components.password) +
                size(components.host) + size(components.port) + components.path.size() + size(components.query) +
                size(components.fragment));
    if (!components.scheme.empty()) out.append(components.scheme).push_back(':');
    if (components.host) {
        out += "//";
        if (components.user || components.password) {
            if (components.user) out += *components.user;
            if (components.password) out.append(":").append(*components.password);
            out.push_back('@');
        }
        out += *components.host;
        if (components.port) out.append(":").append(*components.port);
    }
    out += components.path;
    if (components.query) out.append("?").append(*components.query);
    if (components.fragment) out.append("#").append(*components.fragment);
    return out;
}

}  // namespace quiverbed
