#include "QuiverbedCore/GumboTree.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "QuiverbedCore/SVGSerializer.h"
#include "QuiverbedCore/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// gumbo 0.10.1 reads past the end of its input on a truncated named character reference; zero bytes after
// the text keep those reads inside our buffer and make them stop.
constexpr std::size_t kInputPadding = 64;

// gumbo's parse does not recurse with the depth of the document: 3000 levels of every nesting construct
// parse within a 16 KiB stack. It runs on the calling thread when that has at least kInlineParseStackBytes
// of stack left, and otherwise on a thread of its own with kParserStackBytes, so the caller's stack size
// never matters. (A thread for every parse would cost far more than the parse of a small document.)
constexpr std::size_t kInlineParseStackBytes = 256 * 1024;
constexpr std::size_t kParserStackBytes = 1024 * 1024;

constexpr std::size_t kArenaAlignment = alignof(std::max_align_t);
constexpr std::size_t kFirstChunkBytes = 64 * 1024;
constexpr std::size_t kLargestChunkBytes = 4 * 1024 * 1024;

constexpr std::string_view kXLinkPrefix = "xlink:";
constexpr std::string_view kXMLPrefix = "xml:";
constexpr std::string_view kXMLNSPrefix = "xmlns:";
constexpr std::string_view kXMLNSName = "xmlns";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kUnnamedElement = "unknown";

void* allocateInArena(void* arena, std::size_t size) { return static_cast<GumboArena*>(arena)->allocate(size); }

void releaseNothing(void*, void*) {}

struct ParseJob {
    const GumboOptions* options;
    const char* text;
    std::size_t length;
    GumboOutput* output;
};

void* runParse(void* argument) {
    auto* job = static_cast<ParseJob*>(argument);
    job->output = gumbo_parse_with_options(job->options, job->text, job->length);
    return nullptr;
}

struct StackBounds {
    std::uintptr_t lowest = 0;
    std::uintptr_t size = 0;
};

// The calling thread's stack; empty when it cannot be told. Asked once per thread, as for the main thread
// glibc reads it from /proc.
StackBounds currentThreadStack() {
    thread_local const StackBounds bounds = [] {
        StackBounds result;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return result;
        void* lowest = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
            result = {reinterpret_cast<std::uintptr_t>(lowest), size};
        }
        pthread_attr_destroy(&attributes);
        return result;
    }();
    return bounds;
}

// The stack grows down; the frame address is the real stack even where a sanitizer moves locals elsewhere.
bool hasStackLeft(std::size_t bytes) {
    const StackBounds stack = currentThreadStack();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (stack.size == 0 || here < stack.lowest || here - stack.lowest > stack.size) return false;
    return here - stack.lowest >= bytes;
}

void parseOnOwnThread(ParseJob& job) {
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) throw std::system_error(error, std::generic_category());
    int error = pthread_attr_setstacksize(&attributes, kParserStackBytes);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attributes, runParse, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "HTML parser thread");
    pthread_join(thread, nullptr);
}

std::string_view view(const GumboStringPiece& piece) {
    return piece.data == nullptr ? std::string_view() : std::string_view(piece.data, piece.length);
}

std::string validUTF8(std::string_view text) { return isValidUTF8(text) ? std::string(text) : repairUTF8(text); }

// gumbo hands out NUL-terminated texts. A numeric character reference beyond the range of int makes gumbo
// 0.10.1 write one arbitrary byte, possibly NUL or not UTF-8: the text then ends there, and is repaired.
std::string validUTF8(const char* text) { return text == nullptr ? std::string() : validUTF8(std::string_view(text)); }

bool isHTMLWhitespaceByte(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The tag name as the source wrote it in the start tag "<name ...>": it ends where the tokenizer ends it.
// ASCII letters are lower-cased and NUL becomes U+FFFD, as the tokenizer does.
std::string sourceTagName(const GumboStringPiece& originalTag) {
    std::string_view tag = view(originalTag);
    if (tag.size() < 2 || tag.front() != '<') return {};
    tag.remove_prefix(tag[1] == '/' ? 2 : 1);
    std::string name;
    for (char c : tag) {
        if (isHTMLWhitespaceByte(c) || c == '/' || c == '>') break;
        if (c == '\0') name += kReplacementCharacter;
        else name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return validUTF8(name);
}

}  // namespace

// --- GumboArena ------------------------------------------------------------------------------------------

GumboArena::~GumboArena() {
    for (void* chunk : chunks_) std::free(chunk);
}

void* GumboArena::allocate(std::size_t size) noexcept {
    size = std::max<std::size_t>(size, 1);
    if (size > SIZE_MAX - kArenaAlignment) std::abort();
    size = (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
    if (static_cast<std::size_t>(end_ - cursor_) >= size) {
        void* block = cursor_;
        cursor_ += size;
        return block;
    }
    // Out of memory is fatal, as gumbo cannot handle a failed allocation.
    if (size > kLargestChunkBytes / 4) {
        void* block = std::malloc(size);
        if (block == nullptr) std::abort();
        chunks_.push_back(block);
        bytesReserved_ += size;
        return block;
    }
    nextChunkSize_ = nextChunkSize_ == 0 ? kFirstChunkBytes : std::min(nextChunkSize_ * 2, kLargestChunkBytes);
    auto* chunk = static_cast<std::byte*>(std::malloc(nextChunkSize_));
    if (chunk == nullptr) std::abort();
    chunks_.push_back(chunk);
    bytesReserved_ += nextChunkSize_;
    cursor_ = chunk + size;
    end_ = chunk + nextChunkSize_;
    return chunk;
}

// --- GumboTree -------------------------------------------------------------------------------------------

GumboTree::GumboTree(std::string_view html) {
    // gumbo does not skip a byte-order mark: it would read it as text and put the head's elements in the body.
    if (html.starts_with(kByteOrderMark)) html.remove_prefix(kByteOrderMark.size());
    length_ = html.size();
    buffer_.assign(length_ + kInputPadding, '\0');
    std::copy(html.begin(), html.end(), buffer_.begin());

    GumboOptions options = kGumboDefaultOptions;
    options.allocator = allocateInArena;
    options.deallocator = releaseNothing;
    options.userdata = &arena_;
    // gumbo's error records copy the stack of open elements: on deep input they take memory quadratic in
    // the depth. Nothing reads them.
    options.max_errors = 0;

    ParseJob job{&options, buffer_.data(), length_, nullptr};
    if (hasStackLeft(kInlineParseStackBytes)) runParse(&job);
    else parseOnOwnThread(job);
    if (job.output == nullptr || job.output->document == nullptr) std::abort();
    output_ = job.output;
}

std::vector<const GumboNode*> GumboTree::documentChildren() const {
    const auto children = gumboChildren(document());
    std::vector<const GumboNode*> result(children.begin(), children.end());
    if (!document().v.document.has_doctype) return result;

    // gumbo honours a doctype only before any other token but comments and whitespace, so it stands after
    // the comments whose preceding source is whitespace only, and before the first element.
    const char* const begin = buffer_.data();
    const char* const end = begin + length_;
    const char* previousEnd = begin;
    std::size_t position = 0;
    for (; position < result.size(); ++position) {
        const GumboNode& child = *result[position];
        if (child.type != GUMBO_NODE_COMMENT) break;
        const std::string_view original = view(child.v.text.original_text);
        if (original.data() < previousEnd || original.data() + original.size() > end) break;
        if (!std::all_of(previousEnd, original.data(), isHTMLWhitespaceByte)) break;
        previousEnd = original.data() + original.size();
    }
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(position), nullptr);
    return result;
}

// --- Reading nodes ---------------------------------------------------------------------------------------

std::span<const GumboNode* const> gumboChildren(const GumboNode& node) {
    const GumboVector* children = nullptr;
    if (node.type == GUMBO_NODE_DOCUMENT) children = &node.v.document.children;
    else if (isGumboElement(node)) children = &node.v.element.children;
    if (children == nullptr || children->length == 0) return {};
    return {reinterpret_cast<const GumboNode* const*>(children->data), children->length};
}

bool isGumboElement(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

std::string gumboElementName(const GumboElement& element) {
    std::string name = element.tag == GUMBO_TAG_UNKNOWN ? sourceTagName(element.original_tag)
                                                        : std::string(gumbo_normalized_tagname(element.tag));
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        const GumboStringPiece piece{name.data(), name.size()};
        if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) name = adjusted;
    }
    // Every element gumbo makes without a source tag is one it knows; this is only a safeguard.
    if (name.empty()) name = kUnnamedElement;
    return name;
}

std::string gumboAttributeName(const GumboAttribute& attribute) {
    std::string name = validUTF8(attribute.name);
    switch (attribute.attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK: return std::string(kXLinkPrefix) + name;
        case GUMBO_ATTR_NAMESPACE_XML: return std::string(kXMLPrefix) + name;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            return name == kXMLNSName ? name : std::string(kXMLNSPrefix) + name;
        case GUMBO_ATTR_NAMESPACE_NONE: break;
    }
    return name;
}

std::string gumboAttributeValue(const GumboAttribute& attribute) { return validUTF8(attribute.value); }

std::string gumboNodeText(const GumboNode& node) {
    if (node.type == GUMBO_NODE_DOCUMENT || isGumboElement(node)) return {};
    return validUTF8(node.v.text.text);
}

// --- SVG markup ------------------------------------------------------------------------------------------

namespace {

SVGSerializer::Namespace serializerNamespace(GumboNamespaceEnum elementNamespace) {
    switch (elementNamespace) {
        case GUMBO_NAMESPACE_HTML: return SVGSerializer::Namespace::html;
        case GUMBO_NAMESPACE_SVG: return SVGSerializer::Namespace::svg;
        case GUMBO_NAMESPACE_MATHML: return SVGSerializer::Namespace::mathML;
    }
    return SVGSerializer::Namespace::svg;
}

void startElement(SVGSerializer& serializer, const GumboNode& node) {
    const GumboElement& element = node.v.element;
    std::vector<SVGSerializer::Attribute> attributes;
    attributes.reserve(element.attributes.length);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
        attributes.push_back({gumboAttributeName(attribute), gumboAttributeValue(attribute)});
    }
    serializer.startElement(gumboElementName(element), serializerNamespace(element.tag_namespace), attributes);
}

}  // namespace

std::string serializeGumboSVG(const GumboNode& svg) {
    SVGSerializer serializer;
    struct Frame {
        std::span<const GumboNode* const> children;
        std::size_t next;
    };
    std::vector<Frame> frames;
    startElement(serializer, svg);
    frames.push_back({gumboChildren(svg), 0});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.children.size()) {
            serializer.endElement();
            frames.pop_back();
            continue;
        }
        const GumboNode& child = *frame.children[frame.next++];
        switch (child.type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                startElement(serializer, child);
                frames.push_back({gumboChildren(child), 0});  // invalidates `frame`
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: serializer.text(gumboNodeText(child)); break;
            case GUMBO_NODE_COMMENT: serializer.comment(gumboNodeText(child)); break;
            case GUMBO_NODE_DOCUMENT: break;
        }
    }
    return serializer.finish();
}

}  // namespace quiverbed
