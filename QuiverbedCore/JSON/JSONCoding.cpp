/*
 * Produces JSON text and JSON values. One streaming writer template serves four outputs through
 * overloads of append: a string, a byte counter, a fixed buffer and a sink fed in parts. Its
 * layout follows nlohmann's dump, except that number lists may stay on one line. The counter and
 * the buffer belong together: a buffer sized by a counting run must be filled exactly, and either
 * mismatch throws. The builder makes a DOM instead of text, and both paths repair invalid UTF-8
 * before using it.
 */
#include "QuiverbedCore/JSON/JSONCoding.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace quiverbed {
namespace {

// The indentation and separators writeJSON uses: nlohmann's dump with an indent of two.
constexpr std::size_t kIndentWidth = 2;
constexpr std::string_view kPrettyKeySeparator = ": ";
constexpr std::string_view kCompactKeySeparator = ":";

constexpr char kHexDigits[] = "0123456789abcdef";

constexpr char kOutgrewBuffer[] = "JSON text outgrew its measured length";
constexpr char kFellShortOfBuffer[] = "JSON text fell short of its measured length";

// Bytes a JSON string cannot hold as they are. Texts are valid UTF-8 by then, so every byte from 0x80 up
// belongs to a whole character and is copied; U+007F and U+2028 are written as they are, like writeJSON does.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Whether any of eight bytes needs an escape: one below 0x20, a quotation mark or a backslash.
inline bool anyNeedsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // The top bit of a byte comes out set when that byte is zero. A borrow can also flag the byte
    // above a real hit, but it cannot start without one, so the test of the whole word against
    // zero stays exact.
    const auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // A line feed gives 0x0A - 0x20 = 0xEA, whose top bit is set, while 'A' gives 0x21. Bytes from
    // 0x80 up are masked out by ~word.
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    // The XOR turns a matching byte into zero, which zeroByte then finds.
    return (control | zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\'))) != 0;
}

// A line break and the indentation after it, cut from one run of spaces for the usual depths.
constexpr std::array<char, 1 + 256> kLineBreakAndSpaces = [] {
    std::array<char, 1 + 256> text{};
    text.fill(' ');
    text[0] = '\n';
    return text;
}();

// The outputs a writer appends to.
void append(std::string& out, std::string_view text) { out.append(text); }
void append(std::string& out, char c) { out.push_back(c); }

void append(JSONTextLength& out, std::string_view text) { out.bytes += text.size(); }
void append(JSONTextLength& out, char) { ++out.bytes; }

// Kept out of line so that the inlined appends carry just a compare and a call.
[[noreturn, gnu::noinline]] void outgrewBuffer() { throw std::length_error(kOutgrewBuffer); }

inline void append(JSONFixedBuffer& out, std::string_view text) {
    // Compares with the room left before anything is copied, so an overlong text writes nothing.
    if (text.size() > static_cast<std::size_t>(out.end - out.next)) [[unlikely]] outgrewBuffer();
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(out.next, text.data(), text.size());
    out.next += text.size();
}
inline void append(JSONFixedBuffer& out, char c) {
    if (out.next == out.end) [[unlikely]] outgrewBuffer();
    *out.next++ = static_cast<std::uint8_t>(c);
}

void append(JSONPartOutput& out, std::string_view text) {
    out.part.append(text);
    // The size is checked after the whole text is added, so a part can be longer than kPartBytes
    // but is not split inside one append. What stays below the mark waits for finish.
    if (out.part.size() >= JSONPartOutput::kPartBytes) {
        out.write(out.part);
        out.part.clear();
    }
}
void append(JSONPartOutput& out, char c) { append(out, std::string_view(&c, 1)); }

// A list of numbers as the coders write one: whole numbers only (a parser reads those above zero as unsigned), and
// at least one.
bool isNumberList(const JSON& array) {
    // The empty check is needed because all_of is true for an empty array.
    return !array.empty() && std::all_of(array.begin(), array.end(), [](const JSON& member) {
        return member.is_number_integer();
    });
}

template <class Output>
void appendLineBreak(Output& out, std::size_t indentation) {
    const std::string_view lineBreakAndSpaces(kLineBreakAndSpaces.data(), kLineBreakAndSpaces.size());
    const std::string_view spaces = lineBreakAndSpaces.substr(1);
    // Four columns take one append of the break and four spaces. For 600 columns the first append
    // carries 256, and the loop adds 256 and then 88.
    std::size_t step = std::min(indentation, spaces.size());
    append(out, lineBreakAndSpaces.substr(0, 1 + step));
    for (indentation -= step; indentation > 0; indentation -= step) {
        step = std::min(indentation, spaces.size());
        append(out, spaces.substr(0, step));
    }
}

}  // namespace

std::string writeJSON(const JSON& json, bool pretty) {
    // Texts were repaired when encoded; "replace" only guards values built by hand.
    return json.dump(pretty ? 2 : -1, ' ', false, JSON::error_handler_t::replace);
}

void JSONFixedBuffer::finish() const {
    // Call this after the last append: room left over means that the counting run and the writing
    // run disagreed.
    if (next != end) throw std::length_error(kFellShortOfBuffer);
}

void JSONPartOutput::finish() {
    // Hands over the remainder that did not fill a part. An empty remainder causes no write, so a
    // second call does nothing.
    if (!part.empty()) write(part);
    part.clear();
}

// --- JSONWriter ------------------------------------------------------------------------------------

template <class Output>
void BasicJSONWriter<Output>::separate() {
    // hasMembers_ holds one flag per open container, innermost last, so its size is also the
    // nesting depth. A container has to be open here.
    if (hasMembers_.back()) append(out_, ',');
    hasMembers_.back() = true;
    if (pretty_ && !onOneLine_) appendLineBreak(out_, hasMembers_.size() * kIndentWidth);
}

template <class Output>
void BasicJSONWriter<Output>::beginObject() {
    // Runs before the push, while the last flag still belongs to the enclosing container.
    beforeValue();
    append(out_, '{');
    hasMembers_.push_back(false);
}

template <class Output>
void BasicJSONWriter<Output>::endObject() {
    close('}');
}

template <class Output>
void BasicJSONWriter<Output>::beginArray() {
    beforeValue();
    append(out_, '[');
    hasMembers_.push_back(false);
}

template <class Output>
void BasicJSONWriter<Output>::endArray() {
    close(']');
}

template <class Output>
void BasicJSONWriter<Output>::beginNumberList() {
    beginArray();
    // Set after the bracket is written, so the list itself is placed like any other value and just
    // its members stay together, as in [1,2,3]. close switches it off again.
    onOneLine_ = numberListsOnOneLine_;
}

template <class Output>
void BasicJSONWriter<Output>::endNumberList() {
    endArray();
}

template <class Output>
void BasicJSONWriter<Output>::close(char bracket) {
    const bool hadMembers = hasMembers_.back();
    hasMembers_.pop_back();
    // The depth is taken after the pop, which lines the bracket up with the parent's members:
    // closing the second level indents by 1 * 2 = 2 spaces. An empty container gets no break and
    // stays {} or [].
    if (pretty_ && hadMembers && !onOneLine_) appendLineBreak(out_, hasMembers_.size() * kIndentWidth);
    onOneLine_ = false;
    append(out_, bracket);
}

template <class Output>
void BasicJSONWriter<Output>::key(std::string_view name) {
    separate();
    quoted(name);
    append(out_, pretty_ ? kPrettyKeySeparator : kCompactKeySeparator);
    // Tells the value that follows that it completes this member, whose comma and line break are
    // already written.
    afterKey_ = true;
}

template <class Output>
void BasicJSONWriter<Output>::string(std::string_view text) {
    beforeValue();
    quoted(text);
}

template <class Output>
void BasicJSONWriter<Output>::integer(std::int64_t number) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code is not read.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

template <class Output>
void BasicJSONWriter<Output>::boolean(bool value) {
    raw(value ? "true" : "false");
}

template <class Output>
void BasicJSONWriter<Output>::null() {
    raw("null");
}

template <class Output>
void BasicJSONWriter<Output>::raw(std::string_view text) {
    // The text goes out without quoting or checks, so callers must pass one complete JSON value.
    beforeValue();
    append(out_, text);
}

template <class Output>
void BasicJSONWriter<Output>::quoted(std::string_view text) {
    if (!isValidUTF8(text)) {
        // The repaired string is a temporary that lives until escaped returns, which is as long as
        // the view of it is needed.
        escaped(repairUTF8(text));
    } else {
        escaped(text);
    }
}

template <class Output>
void BasicJSONWriter<Output>::escaped(std::string_view text) {
    append(out_, '"');
    // run marks the start of the text not yet written. For a"b the quote makes the loop write a
    // and then the escape, run moves on to b, and the append after the loop writes b.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    const char* p = run;
    while (p != end) {
        // Long texts mostly need no escape: pass over them eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            // memcpy reads the word at any alignment.
            std::memcpy(&word, p, sizeof word);
            // A word with a hit is left to the byte steps below; after each plain byte the outer
            // loop tries eight bytes again.
            if (anyNeedsEscape(word)) break;
            p += 8;
        }
        if (p == end) break;
        const auto byte = static_cast<unsigned char>(*p);
        if (!kNeedsEscape[byte]) {
            ++p;
            continue;
        }
        append(out_, std::string_view(run, static_cast<std::size_t>(p - run)));
        // Steps past the escaped byte before the switch, so the next run starts after it.
        run = ++p;
        switch (byte) {
            case '"': append(out_, "\\\""); break;
            case '\\': append(out_, "\\\\"); break;
            case '\b': append(out_, "\\b"); break;
            case '\t': append(out_, "\\t"); break;
            case '\n': append(out_, "\\n"); break;
            case '\f': append(out_, "\\f"); break;
            case '\r': append(out_, "\\r"); break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
                append(out_, std::string_view(escape, sizeof escape));
            }
        }
    }
    append(out_, std::string_view(run, static_cast<std::size_t>(end - run)));
    append(out_, '"');
}

template <class Output>
void BasicJSONWriter<Output>::value(const JSON& json) {
    // An explicit stack: a DOM value may nest as deep as its builder let it.
    struct Open {
        // Points into the caller's value, which must stay unchanged until the walk ends.
        const JSON* container;
        JSON::const_iterator next;
    };
    std::vector<Open> open;
    // Writes a scalar whole, but for a container just the opening bracket; the loop below writes
    // its members and closes it.
    auto start = [&](const JSON& node) {
        switch (node.type()) {
            case JSON::value_t::object:
                beginObject();
                open.push_back({&node, node.cbegin()});
                break;
            case JSON::value_t::array:
                if (isNumberList(node)) {
                    beginNumberList();
                } else {
                    beginArray();
                }
                open.push_back({&node, node.cbegin()});
                break;
            case JSON::value_t::string: string(node.get_ref<const std::string&>()); break;
            case JSON::value_t::boolean: boolean(node.get<bool>()); break;
            case JSON::value_t::number_integer: integer(node.get<std::int64_t>()); break;
            case JSON::value_t::null: null(); break;
            default:
                // Unsigned and floating-point numbers (and binary values) have no form of their own in the
                // model; nlohmann writes them as it writes them inside a document.
                raw(node.dump(-1, ' ', false, JSON::error_handler_t::replace));
                break;
        }
    };
    start(json);
    while (!open.empty()) {
        auto& innermost = open.back();
        if (innermost.next == innermost.container->cend()) {
            if (innermost.container->is_object()) {
                endObject();
            } else if (isNumberList(*innermost.container)) {
                endNumberList();
            } else {
                endArray();
            }
            open.pop_back();
            continue;
        }
        // Advanced before start runs, so the walk resumes at the next sibling once the child's
        // container is closed.
        const auto child = innermost.next++;
        if (innermost.container->is_object()) key(child.key());
        start(*child);  // may grow the stack; `innermost` is not used past here
    }
}

// The member templates are defined in this source file, so other files link against these
// instantiations. A new output type needs both append overloads and a line here.
template class BasicJSONWriter<std::string>;
template class BasicJSONWriter<JSONTextLength>;
template class BasicJSONWriter<JSONFixedBuffer>;
template class BasicJSONWriter<JSONPartOutput>;

// --- JSONBuilder -----------------------------------------------------------------------------------

JSON& JSONBuilder::slot() {
    // Gives the place for the next value: the root when nothing is open, a fresh null at the end
    // of an array, or the member named by key_. A repeated key returns the existing member, so
    // assigning to it replaces the earlier value.
    if (open_.empty()) return root_;
    JSON& container = *open_.back();
    if (container.is_array()) {
        container.push_back(nullptr);
        return container.back();
    }
    return container[key_];
}

void JSONBuilder::key(std::string_view name) {
    if (isValidUTF8(name)) {
        key_.assign(name);
    } else {
        key_ = repairUTF8(name);
    }
}

void JSONBuilder::string(std::string_view text) { slot() = detail::encodeText(text); }

namespace detail {

// requireKind relies on path.fail not returning; otherwise it would hand on a value of the wrong
// kind.
void failTypeMismatch(const CodingPath& path, std::string_view expected) {
    path.fail(JSONDecodingError::Kind::typeMismatch,
              "Expected to decode " + std::string(expected) + " but found another kind of value instead.");
}

const JSON& requireKind(const JSON& json, JSON::value_t kind, const CodingPath& path, std::string_view expected) {
    // The type must match exactly: nlohmann treats signed and unsigned integers as different
    // types, so a parsed 5 does not pass as number_integer.
    if (json.type() != kind) failTypeMismatch(path, expected);
    return json;
}

JSON encodeText(std::string_view text) {
    // Keeps invalid UTF-8 out of the DOM, where nlohmann's default dump would throw on it.
    if (isValidUTF8(text)) return JSON(std::string(text));
    return JSON(repairUTF8(text));
}

}  // namespace detail
}  // namespace quiverbed
