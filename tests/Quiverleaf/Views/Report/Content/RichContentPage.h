// A page with every kind of content block, nested lists, tables (one nested, one with a span), links of every
// kind and hidden content. Its images point at a closed loopback port, so nothing leaves the machine.
#pragma once

#include <string>

namespace quiverleaf::testing {

inline constexpr const char* kRichContentURL = "https://example.com/guide/rich";

inline std::string richContentPage() {
    return R"HTML(<!doctype html><title>Rich page</title>
<nav id=menu><a href="/">Home</a> <a href="/guide/">Guide</a></nav>
<main>
<h1 id=title>Brewing tea <code>&lt;well&gt;</code></h1>
<p id=intro>An <em>emphasised</em> and <strong>strong</strong> start with <code>inline code</code> & a &lt;tag&gt;.</p>
<h2 id=links>Links of every kind</h2>
<p id=linkline>Go <a href="/guide/next">to the next page</a>, to <a href="https://shop.example.com/">the shop</a>,
to <a href="https://other.example.org/" rel="nofollow noopener">another site</a>, back <a href="#intro">to the start</a>,
<a href="mailto:tea@example.com">write</a>, <a href="tel:+4912345">call</a>, <a href="ftp://example.com/file">fetch</a>,
<a href="http://[bad">broken</a>, <a href="javascript:void(0)">run</a>,
<a href="https://user:secret@example.com/private">with credentials</a> or <a href="/tea.pdf" download>download</a>.</p>
<h3 id=lists>Lists</h3>
<ul id=list><li id=item1>Green tea<ol id=inner start=3><li id=item2>Sencha</li><li>Matcha</li></ol></li>
<li id=item3>Black tea</li></ul>
<blockquote id=quote><p>Tea is a quotation.</p><ul><li><ul><li id=deep>Deep in a quotation</li></ul></li></ul></blockquote>
<h4 id=code>Code</h4>
<pre id=pre>for cup in cups:
    pour(cup)</pre>
<h5 id=table>Table</h5>
<table id=prices><caption>Prices</caption>
<tr><th>Tea</th><th colspan=2>Price</th></tr>
<tr><td>Sencha</td><td>4 €</td><td>Cell with a table <table id=nested><tr><th>Inner</th><td>1</td></tr></table></td></tr>
</table>
<h6 id=hidden>Hidden things</h6>
<p id=hiddenp hidden>Hidden by attribute</p>
<p id=ariap aria-hidden=true>Hidden from assistive technology</p>
<noscript><p id=noscriptp>Shown without scripts</p></noscript>
<p id=inlinehints>Visible <span hidden>and hidden</span> text.</p>
<img id=photo src="http://127.0.0.1:1/photo.png" alt="A cup of tea">
<section id=section>Loose text in a section</section>
</main>
<footer><p id=footer>Footer text</p></footer>)HTML";
}

}  // namespace quiverleaf::testing
