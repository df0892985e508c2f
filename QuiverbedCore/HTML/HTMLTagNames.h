// The tag names that tree construction treats specially, and the categories it sorts them into.
// Every other name is HTMLTag::unknown: the tree builder then compares names as text.
#pragma once

#include <cstdint>
#include <string_view>

namespace quiverbed {

// Namespaces an element can be in when the HTML parser makes it.
enum class HTMLNamespace : std::uint8_t { html, svg, mathML };

// Sorted by name, so the lookup can bisect. The enumerator is the lower-case name the tokenizer gives.
#define QUIVERBED_HTML_TAGS(X)                                                                               \
    X(a, "a") X(address, "address") X(annotationXML, "annotation-xml") X(applet, "applet") X(area, "area")      \
    X(article, "article") X(aside, "aside") X(b, "b") X(base, "base") X(basefont, "basefont")                  \
    X(bgsound, "bgsound") X(big, "big") X(blockquote, "blockquote") X(body, "body") X(br, "br")                \
    X(button, "button") X(caption, "caption") X(center, "center") X(code, "code") X(col, "col")                \
    X(colgroup, "colgroup") X(dd, "dd") X(desc, "desc") X(details, "details") X(dialog, "dialog")              \
    X(dir, "dir") X(div, "div") X(dl, "dl") X(dt, "dt") X(em, "em") X(embed, "embed")                          \
    X(fieldset, "fieldset") X(figcaption, "figcaption") X(figure, "figure") X(font, "font")                    \
    X(footer, "footer") X(foreignObject, "foreignobject") X(form, "form") X(frame, "frame")                     \
    X(frameset, "frameset") X(h1, "h1") X(h2, "h2") X(h3, "h3") X(h4, "h4") X(h5, "h5") X(h6, "h6")            \
    X(head, "head") X(header, "header") X(hgroup, "hgroup") X(hr, "hr") X(html, "html") X(i, "i")              \
    X(iframe, "iframe") X(image, "image") X(img, "img") X(input, "input") X(keygen, "keygen") X(li, "li")      \
    X(link, "link") X(listing, "listing") X(main, "main") X(malignmark, "malignmark") X(marquee, "marquee")    \
    X(math, "math") X(menu, "menu") X(meta, "meta") X(mglyph, "mglyph") X(mi, "mi") X(mn, "mn") X(mo, "mo")   \
    X(ms, "ms") X(mtext, "mtext") X(nav, "nav") X(nobr, "nobr") X(noembed, "noembed")                          \
    X(noframes, "noframes") X(noscript, "noscript") X(object, "object") X(ol, "ol") X(optgroup, "optgroup")    \
    X(option, "option") X(p, "p") X(param, "param") X(plaintext, "plaintext") X(pre, "pre") X(rb, "rb")        \
    X(rp, "rp") X(rt, "rt") X(rtc, "rtc") X(ruby, "ruby") X(s, "s") X(script, "script") X(search, "search")    \
    X(section, "section") X(select, "select") X(selectedcontent, "selectedcontent") X(small, "small")          \
    X(source, "source") X(span, "span") X(strike, "strike") X(strong, "strong") X(style, "style")              \
    X(sub, "sub") X(summary, "summary") X(sup, "sup") X(svg, "svg") X(table, "table") X(tbody, "tbody")        \
    X(td, "td") X(template_, "template") X(textarea, "textarea") X(tfoot, "tfoot") X(th, "th")                 \
    X(thead, "thead") X(title, "title") X(tr, "tr") X(track, "track") X(tt, "tt") X(u, "u") X(ul, "ul")        \
    X(var, "var") X(wbr, "wbr") X(xmp, "xmp")

enum class HTMLTag : std::uint16_t {
    unknown,
#define QUIVERBED_HTML_TAG_ENUMERATOR(identifier, name) identifier,
    QUIVERBED_HTML_TAGS(QUIVERBED_HTML_TAG_ENUMERATOR)
#undef QUIVERBED_HTML_TAG_ENUMERATOR
        count
};

inline constexpr std::size_t kHTMLTagCount = static_cast<std::size_t>(HTMLTag::count);

// The tag of a lower-case name; unknown for every name not listed above.
HTMLTag lookupHTMLTag(std::string_view lowercaseName);

// The lower-case name of a known tag; empty for unknown.
std::string_view htmlTagName(HTMLTag tag);

// Categories of HTML-namespace elements by tag.
bool isSpecialHTMLTag(HTMLTag tag);
// The HTML elements that bound "has an element in scope".
bool isScopeBoundaryHTMLTag(HTMLTag tag);
// Closed by "generate implied end tags" (dd, dt, li, optgroup, option, p, rb, rp, rt, rtc).
bool isImpliedEndTag(HTMLTag tag);
// Also closed when generating implied end tags thoroughly (adds the table parts).
bool isThoroughlyImpliedEndTag(HTMLTag tag);

// The foreign elements that are special and also bound scopes: MathML mi, mo, mn, ms, mtext and
// annotation-xml, SVG foreignObject, desc and title.
bool isSpecialForeignTag(HTMLNamespace elementNamespace, HTMLTag tag);

}  // namespace quiverbed
